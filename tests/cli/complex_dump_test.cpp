// The two fixtures with complex columns (attachments, multi-value fields, version history)
// dump exactly as the independent reader printed them, with no value left unread.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/canon_dump.h"
#include "jet/store/database.h"
#include "support/fixtures.h"

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void expectDumpMatches(const std::string& name) {
  SCOPED_TRACE(name);
  auto db = jet::Database::open(testsupport::fixture(name), {});
  std::ostringstream out;
  auto result = canon::writeDump(*db, out, {});
  EXPECT_TRUE(result.complete);
  for (const auto& p : result.problems) ADD_FAILURE() << p;
  EXPECT_EQ(out.str(), readFile(testsupport::fixture("expected/" + name + ".json")));
}

}  // namespace

TEST(ComplexDump, AttachmentsMultiValuesAndVersionHistoryMatchTheIndependentReader) {
  REQUIRE_FIXTURES();
  expectDumpMatches("V2010/complexDataTestV2010.accdb");
}

TEST(ComplexDump, AttachmentsOfARenamedColumnMatchTheIndependentReader) {
  REQUIRE_FIXTURES();
  expectDumpMatches("V2016/attachments.accdb");
}

TEST(ComplexDump, CompatFormShowsComplexCellsAsPlaceholders) {
  REQUIRE_FIXTURES();
  auto db = jet::Database::open(testsupport::fixture("V2016/attachments.accdb"), {});
  std::ostringstream out;
  canon::DumpOptions o;
  o.compat = true;
  auto result = canon::writeDump(*db, out, o);
  EXPECT_TRUE(result.complete);
  EXPECT_NE(out.str().find("\"<complex>\"]"), std::string::npos);
  EXPECT_EQ(out.str().find("attachment1.txt"), std::string::npos);
}
