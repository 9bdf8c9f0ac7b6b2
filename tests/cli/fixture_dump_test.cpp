// Every database made by Access among the shared fixtures dumps to exactly the bytes that
// an independent reader produced (../shared/fixtures/expected).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/canon_dump.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "support/fixtures.h"

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Shows the first differing line, which is what a person needs to find the fault.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string lx, ly;
  for (int line = 1;; ++line) {
    bool hx = static_cast<bool>(std::getline(x, lx));
    bool hy = static_cast<bool>(std::getline(y, ly));
    if (!hx && !hy) return "identical";
    if (lx != ly || hx != hy)
      return "line " + std::to_string(line) + ":\n  ours:     " + (hx ? lx : "<end>") + "\n  expected: " + (hy ? ly : "<end>");
  }
}

}  // namespace

TEST(FixtureDump, EveryAccessFileDumpsExactlyAsTheIndependentReaderDoes) {
  REQUIRE_FIXTURES();
  int compared = 0;
  for (const auto& name : testsupport::allFixtureDatabases()) {
    SCOPED_TRACE(name);
    jet::Database::Options o;
    o.password = jet::format::fromUtf8(testsupport::fixturePassword(name));
    auto db = jet::Database::open(testsupport::fixture(name), o);
    std::ostringstream out;
    auto result = canon::writeDump(*db, out, {});
    for (const auto& p : result.problems) ADD_FAILURE() << p;
    std::string expected = readFile(testsupport::fixture("expected/" + name + ".json"));
    EXPECT_TRUE(out.str() == expected) << firstDifference(out.str(), expected);
    ++compared;
  }
  EXPECT_GE(compared, 39);
}

TEST(FixtureDump, CompatFormDropsWhatMdbtoolsCannotExpress) {
  REQUIRE_FIXTURES();
  auto db = jet::Database::open(testsupport::fixture("V2016/bigint.accdb"), {});
  std::ostringstream full, compat;
  canon::writeDump(*db, full, {});
  canon::DumpOptions o;
  o.compat = true;
  canon::writeDump(*db, compat, o);
  // The Large Number value (42 in this file, as the expected dump says) is present in the
  // full form and null in the compat form; the Long beside it is kept in both.
  EXPECT_NE(full.str().find("[\"1\",\"42\"]"), std::string::npos);
  EXPECT_NE(compat.str().find("[\"1\",null]"), std::string::npos);
  EXPECT_EQ(compat.str().find("\"42\""), std::string::npos);
}

TEST(FixtureDump, OneTableOnly) {
  REQUIRE_FIXTURES();
  auto db = jet::Database::open(testsupport::fixture("V2000/test.mdb"), {});
  canon::DumpOptions o;
  o.table = u"Table3";
  std::ostringstream out;
  canon::writeDump(*db, out, o);
  EXPECT_NE(out.str().find("\"Table3\""), std::string::npos);
  EXPECT_EQ(out.str().find("\"Table1\""), std::string::npos);
}
