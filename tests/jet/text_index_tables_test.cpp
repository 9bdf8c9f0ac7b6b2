// The committed compact tables must give, for every code unit, exactly the code its line in
// the Jackcess code files states (line offsets, the surrogate gap, odd hex digits, runs).
// Reads ../shared/data/text-index-codes beside the fixtures; skips when it is absent.
#include "jet/format/text_index_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using jet::format::SortOrder;
using jet::format::textIndexCode;
using Bytes = std::vector<uint8_t>;

std::optional<std::filesystem::path> codeFilesDir() {
  auto fixtures = testsupport::fixturesDir();
  if (!fixtures) return std::nullopt;
  auto dir = fixtures->parent_path() / "data" / "text-index-codes";
  if (!std::filesystem::is_directory(dir)) return std::nullopt;
  return dir;
}

std::vector<std::string> lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// A field is big-endian hex with its leading zero dropped.
Bytes hexField(std::string digits) {
  if (digits.size() % 2) digits.insert(digits.begin(), '0');
  Bytes out;
  for (size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line.substr(1)) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  out.resize(3);
  return out;
}

// Compares one line with the table's code; returns a description of the first difference.
std::string difference(const std::string& line, const jet::format::TextIndexCode& code, bool general97) {
  char type = line[0];
  auto f = fields(line);
  Bytes primary = Bytes(code.primary().begin(), code.primary().end());
  Bytes accent = Bytes(code.accent.begin(), code.accent.end());
  if (code.type != type) return "type";
  switch (type) {
    case 'S':
    case 'G':
      return primary == hexField(f[0]) ? "" : "primary";
    case 'I': {
      if (primary != hexField(f[0])) return "primary";
      Bytes wanted = hexField(f[1]);
      if (general97) return accent.size() == 1 && accent[0] == std::stoi(f[1], nullptr, 16) ? "" : "nibble";
      return accent == wanted ? "" : "accent";
    }
    case 'U':
    case 'P':
      return primary.empty() && Bytes{code.extra} == hexField(f[0]) ? "" : "code";
    case 'Z':
      if (primary != hexField(f[0]) || accent != hexField(f[1])) return "primary/accent";
      return code.extra == (f[2] == "1" ? 2 : 3) ? "" : "kana";
    default:
      return primary.empty() && accent.empty() ? "" : "ignored unit has bytes";
  }
}

void compareCollation(const std::filesystem::path& dir, const std::string& name, SortOrder order) {
  auto small = lines(dir / ("index_codes_" + name + ".txt"));
  auto ext = lines(dir / ("index_codes_ext_" + name + ".txt"));
  ASSERT_EQ(small.size(), 256u);
  ASSERT_EQ(ext.size(), 63232u);
  size_t wrong = 0;
  auto check = [&](char16_t unit, const std::string& line) {
    std::string diff = difference(line, textIndexCode(order, unit), false);
    if (!diff.empty() && ++wrong <= 5)
      ADD_FAILURE() << name << " U+" << std::hex << unsigned(unit) << " (" << line << "): " << diff;
  };
  for (size_t i = 0; i < small.size(); ++i) check(static_cast<char16_t>(i), small[i]);
  size_t n = 0;
  for (char32_t unit = 0x100; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    check(static_cast<char16_t>(unit), ext[n++]);
  }
  EXPECT_EQ(wrong, 0u) << name;
}

TEST(TextIndexTables, AgreeWithEveryLineOfTheCodeFiles) {
  auto dir = codeFilesDir();
  if (!dir) GTEST_SKIP() << "../shared/data/text-index-codes is absent";
  compareCollation(*dir, "genleg", SortOrder::GeneralLegacy);
  compareCollation(*dir, "gen", SortOrder::General);
  auto jet3 = lines(*dir / "index_codes_gen_97.txt");
  ASSERT_EQ(jet3.size(), 256u);
  for (size_t i = 0; i < jet3.size(); ++i)
    EXPECT_EQ(difference(jet3[i], textIndexCode(SortOrder::General97, static_cast<char16_t>(i)), true), "")
        << "97 byte " << i << ": " << jet3[i];
}

TEST(TextIndexTables, Windows1252HighBytesFollowTheMappingFile) {
  auto dir = codeFilesDir();
  if (!dir) GTEST_SKIP() << "../shared/data/text-index-codes is absent";
  auto mappings = lines(*dir / "index_mappings_ext_gen_97.txt");
  ASSERT_EQ(mappings.size(), 27u);
  for (const auto& line : mappings) {
    auto comma = line.find(',');
    auto unit = static_cast<char16_t>(std::stoul(line.substr(0, comma)));
    auto byte = static_cast<uint8_t>(std::stoul(line.substr(comma + 1)));
    EXPECT_EQ(jet::format::windows1252Byte(unit), byte) << line;
    // The C1 control with that byte's number is not the character 1252 stores there.
    EXPECT_EQ(jet::format::windows1252Byte(static_cast<char16_t>(byte)), std::nullopt) << line;
  }
  EXPECT_EQ(jet::format::windows1252Byte(u'é'), 0xE9);
  EXPECT_EQ(jet::format::windows1252Byte(u'\u0100'), std::nullopt);
}

// Surrogates have no line; their codes follow the README's formula (section 3.3), checked here
// against the one pair Access was seen to write (U+1F600 as D83D DE00).
TEST(TextIndexTables, SurrogateUnitsHaveComputedCodes) {
  for (SortOrder order : {SortOrder::GeneralLegacy, SortOrder::General}) {
    auto high = textIndexCode(order, u'\xD83D');
    auto low = textIndexCode(order, u'\xDE00');
    EXPECT_EQ(Bytes(high.primary().begin(), high.primary().end()), (Bytes{0xB0, 0x3F}));
    EXPECT_EQ(Bytes(low.primary().begin(), low.primary().end()), (Bytes{0xB6, 0xFC}));
    EXPECT_EQ(Bytes(low.accent.begin(), low.accent.end()), Bytes{0x3F});
  }
}

}  // namespace
