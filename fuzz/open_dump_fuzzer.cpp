// libFuzzer target: any bytes, opened as a database and dumped in full, must either work
// or fail with a jet::Error. Anything else (a crash, a sanitizer report, a hang, an
// out-of-memory) is a bug in the read path.
//
// The engine reads through a file descriptor, so the input goes to a file first; /dev/shm
// keeps that in memory. One file per process, rewritten for every input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "cli/canon_dump.h"
#include "jet/error.h"
#include "jet/store/database.h"

namespace {

// Swallows the dump: only the reading matters, not the text.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const std::filesystem::path& scratchPath() {
  static const std::filesystem::path path = [] {
    std::filesystem::path dir = "/dev/shm";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
    return dir / ("quorvane-fuzz-" + std::to_string(::getpid()) + ".mdb");
  }();
  return path;
}

void dump(const std::filesystem::path& path, bool system) {
  auto db = jet::Database::open(path, jet::Database::Options{});
  NullBuffer sink;
  std::ostream out(&sink);
  canon::DumpOptions options;
  options.system = system;  // the MSys tables too: more structures to walk
  canon::writeDump(*db, out, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& path = scratchPath();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) return 0;
  }
  try {
    dump(path, size % 2 == 0);
  } catch (const jet::Error&) {
    // A damaged or foreign file, reported as it should be.
  }
  return 0;
}
