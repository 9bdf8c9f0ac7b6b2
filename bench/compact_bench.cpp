// Benchmark: how much space a duplicate-removal run gives back, and how fast compaction is,
// on the 1,000,000-row file of ../shared/bench (unpack it first, never into the repository:
//   xz -dc ../shared/bench/big1m.accdb.xz > /tmp/big1m.accdb).
//   quorvane-compact-bench [FILE]        (default /tmp/big1m.accdb; FILE itself is not changed)
// 1. `quorvane-cli dedupe` on a copy (table Big, key Name,City): the file's size before and
//    after, the new table's pages, and the bound after <= 1.05 x (before + new table).
// 2. A hole below a table that moves (two copies of the new table, the first dropped by
//    another process), then `quorvane-cli compact`: seconds, and seconds per 100 MB moved.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "jet/store/database.h"
#include "jet/store/usage_map.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string quote(const std::string& s) { return "'" + s + "'"; }

double runTimed(const std::string& command, std::string* output = nullptr) {
  auto t = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) std::exit(1);
  char buf[4096];
  std::string out;
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  int rc = pclose(pipe);
  if (rc != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s", rc, command.c_str(), out.c_str());
    std::exit(1);
  }
  if (output) *output = out;
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double mb(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// Pages of a table: its definition, map holder, data pages and long-value pages.
uint64_t tablePages(const fs::path& file, const std::u16string& name) {
  auto db = jet::Database::open(file, {});
  const auto* e = db->catalog().findTable(name);
  if (!e) return 0;
  auto def = db->tableDef(e->tdefPage());
  uint64_t pages = 2 + jet::readMap(*db, def->ownedMap).pages.size();
  for (const auto& lv : def->longValueMaps) pages += jet::readMap(*db, lv.owned).pages.size();
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path source = argc > 1 ? argv[1] : "/tmp/big1m.accdb";
  if (!fs::exists(source)) {
    std::fprintf(stderr, "%s is missing: xz -dc ../shared/bench/big1m.accdb.xz > /tmp/big1m.accdb\n", source.c_str());
    return 2;
  }
  const std::string cli = QUORVANE_CLI_PATH;
  fs::path dir = fs::temp_directory_path() / ("quorvane-compact-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "big.accdb";
  fs::copy_file(source, file);

  uint64_t before = fs::file_size(file);
  double dedupe = runTimed(cli + " dedupe " + quote(file) + " --table Big --key Name,City --into Big2");
  uint64_t after = fs::file_size(file);
  uint64_t newTable = tablePages(file, u"Big2") * 4096;
  double bound = 1.05 * static_cast<double>(before + newTable);
  std::printf("dedupe: %.1f s; file %.1f MB before, %.1f MB after; new table %.1f MB; bound 1.05 x (before + new) = "
              "%.1f MB: %s\n",
              dedupe, mb(before), mb(after), mb(newTable), bound / 1e6,
              static_cast<double>(after) <= bound ? "within" : "EXCEEDED");

  runTimed(cli + " sql " + quote(file) + " 'SELECT * INTO [Lower] FROM [Big2]' 'SELECT * INTO [Upper] FROM [Big2]'");
  runTimed(cli + " sql " + quote(file) + " 'DROP TABLE [Lower]'");
  uint64_t holed = fs::file_size(file);
  std::string out;
  double seconds = runTimed(cli + " compact " + quote(file), &out);
  uint64_t compacted = fs::file_size(file);
  unsigned long moved = 0;
  if (auto at = out.find("after"); at != std::string::npos) {
    auto open = out.find('(', at);
    if (open != std::string::npos) moved = std::strtoul(out.c_str() + open + 1, nullptr, 10);
  }
  double movedMb = mb(uint64_t{moved} * 4096);
  std::printf("compact: %.1f MB -> %.1f MB, %lu pages (%.1f MB) moved in %.2f s: %.2f s per 100 MB moved, "
              "%.2f s per 100 MB of file\n",
              mb(holed), mb(compacted), moved, movedMb, seconds, movedMb > 0 ? seconds * 100 / movedMb : 0.0,
              seconds * 100 / mb(holed));
  fs::remove_all(dir);
  return 0;
}
