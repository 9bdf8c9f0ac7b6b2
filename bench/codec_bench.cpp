// Benchmark: the cost of encrypted files. For each encrypted fixture, how long opening takes
// (the password's key derivation: agile encryption spins its hash 100,000 times) and how
// many pages a second its codec decodes and encodes.
//   quorvane-codec-bench [FIXTURES_DIR]   (default ../shared/fixtures from the source tree)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/page/page_codec.h"
#include "jet/store/database.h"

namespace fs = std::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void benchCodec(const fs::path& file, const std::u16string& password) {
  jet::Database::Options options;
  options.password = password;
  size_t opens = 0;
  auto start = std::chrono::steady_clock::now();
  std::shared_ptr<jet::Database> db;
  do {
    db = jet::Database::open(file, options);
    ++opens;
  } while (secondsSince(start) < 0.5);
  double openMs = secondsSince(start) * 1000.0 / static_cast<double>(opens);

  const auto& codec = db->pager().codec();
  uint32_t size = db->pager().pageSize();
  std::vector<uint8_t> page(size, 0x5A);
  size_t pages = 0;
  start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    for (uint32_t n = 1; n <= 1000; ++n) {
      jet::page::encodePage(codec, n, page);
      jet::page::decodePage(codec, n, page);
    }
    pages += 1000;
    elapsed = secondsSince(start);
  } while (elapsed < 1.0);
  double perSecond = static_cast<double>(pages) / elapsed;  // each page encoded and decoded
  std::printf("%-32s open %8.2f ms   %9.0f pages/s encoded+decoded  (%6.1f MB/s each way)\n",
              file.filename().c_str(), openMs, perSecond, perSecond * size / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(QUORVANE_SOURCE_DIR).parent_path() / "shared" / "fixtures";
  struct Input {
    const char* name;
    const char16_t* password;
  };
  const Input inputs[] = {{"password/jet4-rc4-encoded.mdb", u""},
                          {"password/office-rc4-cryptoapi.accdb", u"password"},
                          {"password/office-agile.accdb", u"password"}};
  std::printf("Page codecs: open (key derivation included) and per-page cost\n");
  for (const auto& in : inputs) {
    fs::path p = dir / in.name;
    if (!fs::exists(p)) {
      std::printf("%-32s missing, skipped\n", in.name);
      continue;
    }
    try {
      benchCodec(p, in.password);
    } catch (const std::exception& e) {
      std::printf("%-32s failed: %s\n", in.name, e.what());
    }
  }
}
