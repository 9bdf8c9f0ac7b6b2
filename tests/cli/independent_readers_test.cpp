// Our compat dump of every fixture against what mdbtools and mdb-reader print for it. The
// cases where a reader is known to be wrong are named, with the reason.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/canon_dump.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/oracle.h"

namespace {

std::string compatDump(const std::string& name, const std::string& password) {
  jet::Database::Options o;
  o.password = std::u16string(password.begin(), password.end());
  auto db = jet::Database::open(testsupport::fixture(name), o);
  std::ostringstream out;
  canon::DumpOptions d;
  d.compat = true;
  canon::writeDump(*db, out, d);
  return out.str();
}

// Where an independent reader legitimately disagrees with the file.
std::string knownDisagreement(const std::string& name) {
  // Dates before 1899-12-30 with a time of day: Access stores the day and the time
  // separately; both readers treat the stored double as one signed number.
  if (name == "V1997/testIndexCodesV1997.mdb") return "pre-1899 dates with a time";
  // An overflowed row: we (like Access's own index order) report it at its original
  // slot; the readers report it where its bytes lie. compare.mjs says "row-order".
  if (name == "V2003/overflowTestV2003.mdb") return "overflow row order";
  // Multi-value and version-history columns: neither reader can read them.
  if (name == "V2010/complexDataTestV2010.accdb") return "complex columns";
  // Calculated columns: neither reader knows their result types or unwraps their values
  // (FixtureDump compares them with what Jackcess reads).
  if (name == "V2010/calcFieldTestV2010.accdb") return "calculated columns";
  return "";
}

}  // namespace

TEST(IndependentReaders, BothReadersSeeWhatWeSeeInEveryFixture) {
  REQUIRE_FIXTURES();
  if (!testsupport::mdbtoolsDump(testsupport::fixture("V2000/empty.mdb")) ||
      !testsupport::mdbReaderDump(testsupport::fixture("V2000/empty.mdb")))
    GTEST_SKIP() << "mdbtools or mdb-reader is not installed (scripts/install-deps.sh installs them)";
  int agreed = 0;
  for (const auto& name : testsupport::allFixtureDatabases()) {
    SCOPED_TRACE(name);
    std::string password = testsupport::fixturePassword(name);
    std::string ours = compatDump(name, password);
    auto reader = testsupport::mdbReaderDump(testsupport::fixture(name), password);
    ASSERT_TRUE(reader);
    auto byReader = testsupport::compareDumps(ours, reader->output);
    if (testsupport::officeEncryptedFixture(name)) {
      // mdbtools cannot decrypt these; mdb-reader can.
      EXPECT_EQ(*byReader, "same") << "mdb-reader";
      ++agreed;
      continue;
    }
    auto tools = testsupport::mdbtoolsDump(testsupport::fixture(name));
    ASSERT_TRUE(tools);
    std::string exception = knownDisagreement(name);
    auto byTools = testsupport::compareDumps(ours, tools->output);
    if (exception.empty()) {
      EXPECT_EQ(*byReader, "same") << "mdb-reader";
      // mdbtools has no password support; a password that is only a header check it ignores.
      EXPECT_EQ(*byTools, "same") << "mdbtools";
      ++agreed;
    } else {
      // The disagreement must be of the named kind, not a new one.
      EXPECT_NE(*byReader, "same") << "mdb-reader now agrees; drop the exception: " << exception;
      if (exception == "overflow row order") {
        EXPECT_EQ(*byReader, "differ: row-order");
        EXPECT_EQ(*byTools, "differ: row-order");
      } else if (exception == "pre-1899 dates with a time") {
        EXPECT_EQ(*byReader, "differ: values");
      } else if (exception == "calculated columns") {
        EXPECT_EQ(*byReader, "differ: column-def,values");
      }
    }
  }
  EXPECT_GE(agreed, 30);
}
