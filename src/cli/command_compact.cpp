// quorvane-cli compact: gives a file's free pages back (jet/store/compaction.h), as one
// write statement and its checkpoint, so that a process stopped at any moment leaves the
// file as before or as after. A file in which the integrity check finds a page claimed
// twice, a page both owned and marked free, a map that does not match its pages, or a row
// or structure it cannot read is refused: the free map and the maps are then not to be
// trusted with where pages may go. A stale row count or a lost page (neither owned nor free:
// it neither moves nor takes a page) does not stand in the way.
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli/commands.h"
#include "jet/check/integrity.h"
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/store/compaction.h"
#include "jet/store/database.h"
#include "jet/store/free_tail.h"

namespace cli {

namespace {

bool blocksCompaction(jet::check::FindingKind kind) {
  using K = jet::check::FindingKind;
  return kind != K::RowCount && kind != K::PageLost && kind != K::Index;
}

}  // namespace

int runCompact(const Args& a) {
  std::error_code ec;
  uint64_t before = std::filesystem::file_size(a.file, ec);
  uint32_t moved = 0;
  try {
    jet::Database::Options options;
    options.password = jet::format::fromUtf8(a.password);
    auto db = jet::Database::open(a.file, options);
    before = std::filesystem::file_size(a.file);
    std::vector<jet::check::Finding> findings;
    for (auto& f : jet::check::checkDatabase(*db))
      if (blocksCompaction(f.kind)) findings.push_back(std::move(f));
    if (!findings.empty()) {
      std::cerr << "quorvane-cli: '" << a.file << "' was not compacted: check finds " << findings.size()
                << (findings.size() == 1 ? " problem" : " problems")
                << " in it (run quorvane-cli check to see them) (error "
                << jet::errorNumber(jet::ErrorKind::DamagedFile) << ")\n";
      return 1;
    }
    db->writeStatement(true, [&] {
      jet::CompactionOptions o;
      o.anyFreePage = true;  // the check found no page both owned and marked free
      moved = jet::movePagesDown(*db, o);
    });
    jet::trimFreeTail(*db, true);
  } catch (const jet::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " The file was left as it was (error " << e.number() << ")\n";
    return 1;
  }
  uint64_t after = std::filesystem::file_size(a.file, ec);
  std::cout << "size before " << before << " bytes, after " << after << " bytes (" << moved << " pages moved)\n";
  return 0;
}

}  // namespace cli
