// Damaged copies of every fixture database (truncated, pages zeroed, single bits flipped)
// must open and dump in full or fail with a jet::Error: never crash, hang or throw anything
// else. Under -DQUORVANE_SANITIZE=ON this also catches stray reads the bounds checks miss.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/canon_dump.h"
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Enough flips to reach every kind of structure in the early pages, few enough that the
// whole suite stays quick under AddressSanitizer.
constexpr int kFlipsPerFile = 160;
constexpr uint32_t kZeroedPages = 12;
constexpr uint64_t kSeed = 0x51A7E5EEDull;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// SplitMix64: the same sequence on every platform (std distributions are not).
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

jet::Database::Options optionsFor(const std::string& name) {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(testsupport::fixturePassword(name));
  return o;
}

uint32_t pageSizeOf(const std::vector<uint8_t>& file) {
  return file.size() > 0x14 && file[0x14] == 0 ? 2048u : 4096u;  // version byte 0: Jet3
}

std::vector<uint8_t> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& p, const std::vector<uint8_t>& bytes, size_t length) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
}

// Overwrites bytes in place, so that each damage costs a few bytes of I/O, not a copy.
void patch(const fs::path& p, size_t offset, const uint8_t* bytes, size_t size) {
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

enum class Outcome { Dumped, Refused, WrongException };

// Opens and dumps everything, system tables included. Anything but a jet::Error escaping is
// a failure, reported with what was done to the file.
Outcome openAndDump(const fs::path& path, const jet::Database::Options& options, const std::string& damage,
                    bool* complete = nullptr) {
  try {
    auto db = jet::Database::open(path, options);
    NullBuffer sink;
    std::ostream out(&sink);
    canon::DumpOptions o;
    o.system = true;
    auto result = canon::writeDump(*db, out, o);
    if (complete) *complete = result.complete;
    return Outcome::Dumped;
  } catch (const jet::Error&) {
    return Outcome::Refused;
  } catch (const std::exception& e) {
    ADD_FAILURE() << damage << ": threw a non-jet exception: " << e.what();
  } catch (...) {
    ADD_FAILURE() << damage << ": threw something that is not an exception";
  }
  return Outcome::WrongException;
}

class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::fixturesDir()) GTEST_SKIP() << "../shared/fixtures is absent; skipping fixture test";
    // Not the agile-encrypted file: each of the ~180 opens would spin its password key
    // 100,000 times, and its pages go through the same decoders as the RC4-encrypted
    // ones (its encryption header is damaged in page_codec_test).
    for (const auto& name : testsupport::allFixtureDatabases())
      if (name != "password/office-agile.accdb") names_.push_back(name);
    ASSERT_FALSE(names_.empty());
  }

  std::vector<std::string> names_;
  testsupport::TempDir dir_;
};

TEST_F(DamagedFiles, TruncatedCopiesDumpOrFailCleanly) {
  for (const auto& name : names_) {
    SCOPED_TRACE(name);
    auto original = readAll(testsupport::fixture(name));
    uint32_t page = pageSizeOf(original);
    fs::path copy = dir_.path() / "truncated.db";
    for (size_t length : {size_t{0}, size_t{100}, size_t{page / 2}, size_t{page}, original.size() / 2,
                          original.size() - 1}) {
      writeAll(copy, original, length);
      std::string damage = "cut to " + std::to_string(length) + " bytes";
      Outcome got = openAndDump(copy, optionsFor(name), damage);
      // Shorter than the header page and the catalog's pages: nothing can be read.
      if (length < 3u * page) {
        EXPECT_EQ(got, Outcome::Refused) << damage;
      }
    }
  }
}

TEST_F(DamagedFiles, ZeroedPagesDumpOrFailCleanly) {
  for (const auto& name : names_) {
    SCOPED_TRACE(name);
    auto original = readAll(testsupport::fixture(name));
    uint32_t page = pageSizeOf(original);
    fs::path copy = dir_.path() / "zeroed.db";
    writeAll(copy, original, original.size());
    std::vector<uint8_t> zeros(page, 0);
    uint32_t pages = static_cast<uint32_t>(original.size() / page);
    for (uint32_t n = 0; n < std::min(pages, kZeroedPages); ++n) {
      size_t at = static_cast<size_t>(n) * page;
      patch(copy, at, zeros.data(), page);
      std::string damage = "page " + std::to_string(n) + " zeroed";
      Outcome got = openAndDump(copy, optionsFor(name), damage);
      // No header, or no catalog definition: the file cannot be opened or listed.
      if (n == 0 || n == 2) {
        EXPECT_EQ(got, Outcome::Refused) << damage;
      }
      patch(copy, at, original.data() + at, page);
    }
  }
}

TEST_F(DamagedFiles, BitFlippedCopiesDumpOrFailCleanly) {
  Random random{kSeed};
  int dumped = 0;
  for (const auto& name : names_) {
    SCOPED_TRACE(name);
    auto original = readAll(testsupport::fixture(name));
    uint32_t page = pageSizeOf(original);
    fs::path copy = dir_.path() / "flipped.db";
    writeAll(copy, original, original.size());
    // The control: undamaged, the copy reads completely, so the flips below damage a file
    // that is really being read.
    bool complete = false;
    ASSERT_EQ(openAndDump(copy, optionsFor(name), "undamaged", &complete), Outcome::Dumped);
    EXPECT_TRUE(complete);
    // Half the flips land in the first pages (header, catalog, early definitions and
    // maps), where every byte is read; the rest anywhere in the file.
    uint64_t early = std::min<uint64_t>(original.size(), 16ull * page);
    for (int i = 0; i < kFlipsPerFile; ++i) {
      size_t at = static_cast<size_t>(random.below(i % 2 == 0 ? early : original.size()));
      auto bit = static_cast<uint8_t>(1u << random.below(8));
      uint8_t flipped = static_cast<uint8_t>(original[at] ^ bit);
      patch(copy, at, &flipped, 1);
      std::string damage = "byte " + std::to_string(at) + " xor " + std::to_string(bit);
      if (openAndDump(copy, optionsFor(name), damage) == Outcome::Dumped) ++dumped;
      patch(copy, at, &original[at], 1);
    }
  }
  // Most single flips leave a readable file; if none did, the harness is not testing reads.
  EXPECT_GT(dumped, 0);
}

}  // namespace
