// Benchmark: full canonical dump of fixed inputs. Prints rows per second and peak memory.
//   quorvane-bench [FIXTURES_DIR]   (default ../shared/fixtures from the source tree)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/canon_dump.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace fs = std::filesystem;

namespace {

// Swallows every character written to it, so the dump's formatting and reading cost is measured
// without any output cost: overflow returns the character it was given, and xsputn reports all n
// bytes as taken.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Peak resident set size of the whole process so far; on Linux getrusage gives ru_maxrss in
// kilobytes, which matches the KiB label printed at the end of main.
long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Walks a cursor over each user table in the catalog and counts the rows. main calls it once per
// file, outside the timed loop, and the rows/s figure multiplies this count by the number of
// passes.
size_t userRows(jet::Database& db) {
  size_t rows = 0;
  for (const auto* t : db.catalog().userTables()) {
    jet::RowCursor c(db, t->tdefPage());
    while (c.next()) ++rows;
  }
  return rows;
}

void benchDump(const fs::path& file, double seconds) {
  // This open serves only the row count; every timed pass opens the file again.
  auto db = jet::Database::open(file, {});
  size_t rows = userRows(*db);
  NullBuffer nullBuffer;
  std::ostream sink(&nullBuffer);
  size_t passes = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  // The do-while always runs at least one pass, so passes is at least 1 and the per-pass division
  // below has a nonzero divisor.
  do {
    // A fresh open each pass, so the cost of reading pages and definitions is counted.
    auto fresh = jet::Database::open(file, {});
    canon::writeDump(*fresh, sink, {});
    ++passes;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < seconds);
  // Example: 5,000 rows and 40 passes in 1.02 s print 196,078 rows/s and 25.500 ms/pass.
  std::printf("%-40s %8zu rows  %6zu passes  %12.0f rows/s  %8.3f ms/pass\n", file.filename().c_str(), rows, passes,
              static_cast<double>(rows * passes) / elapsed, elapsed * 1000.0 / static_cast<double>(passes));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(QUORVANE_SOURCE_DIR).parent_path() / "shared" / "fixtures";
  const char* inputs[] = {"V1997/testIndexCodesV1997.mdb", "V2016/longtext.accdb", "V2000/test.mdb",
                          "V2010/complexDataTestV2010.accdb"};
  std::printf("Full canonical dump (fresh open each pass, output discarded)\n");
  for (const char* name : inputs) {
    fs::path p = dir / name;
    if (!fs::exists(p)) {
      std::printf("%-40s missing, skipped\n", name);
      continue;
    }
    try {
      benchDump(p, 1.0);
    } catch (const std::exception& e) {
      std::printf("%-40s failed: %s\n", name, e.what());
    }
  }
  // One figure for the whole process, so it shows the largest of all the files' runs, not each
  // file's own peak.
  std::printf("peak resident memory: %ld KiB\n", peakRssKb());
}
