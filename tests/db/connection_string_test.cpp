// The connection string: which provider a path selects, the password clause, and values
// holding ";" that are quoted so the provider reads back exactly the path and password.
#include <gtest/gtest.h>

#include "ado/connection_string.h"
#include "ado/error.h"
#include "db/connection_string.h"
#include "db/values.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

// The path's last five characters, compared without regard to case, decide the provider; the two
// providers write their keyword differently ("Provider" and "PROVIDER"), and the test pins both
// spellings.
TEST(ConnectionString, TheLastFiveCharactersChooseTheProviderInAnyCase) {
  EXPECT_EQ(db::BuildConnectionString("C:\\a\\b.ACCDB", "pw"),
            "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\a\\b.ACCDB;JET OLEDB:Database Password=pw");
  // The password clause is written even when the password is empty.
  EXPECT_EQ(db::BuildConnectionString("/x/y.mdb", ""), "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=/x/y.mdb;JET OLEDB:Database Password=");
  // "fileaccdb" ends in accdb with no dot and still selects ACE; "f.accdb " ends in "ccdb "
  // because of the trailing blank, so it falls to Jet, as do inputs shorter than five characters.
  EXPECT_EQ(db::BuildConnectionString("fileaccdb", "").rfind("Provider=Microsoft.ACE", 0), 0u);
  EXPECT_EQ(db::BuildConnectionString("f.accdb ", "").rfind("PROVIDER=Microsoft.Jet", 0), 0u);
  EXPECT_EQ(db::BuildConnectionString("acc", "").rfind("PROVIDER=Microsoft.Jet", 0), 0u);
  EXPECT_EQ(db::BuildConnectionString("", "").rfind("PROVIDER=Microsoft.Jet", 0), 0u);
}

TEST(ConnectionString, ValuesWithSemicolonsOrLeadingQuotesSurviveTheRoundTrip) {
  struct Pair {
    std::string path, password;
  };
  // Each pair is built into a string, parsed back, and must yield the same path and password; the
  // last password tries to add its own Provider key.
  for (const Pair& p : {Pair{"/data/a;b.mdb", "pa;ss"}, Pair{"/data/plain.accdb", "x=y"}, Pair{"/d/\"q;.mdb", "it's;\"both\""},
                        Pair{"'lead.mdb", "\"lead"}, Pair{"/d/x.mdb", ";Provider=Evil"}}) {
    SCOPED_TRACE(p.path + " / " + p.password);
    auto settings = ado::parseConnectionString(db::BuildConnectionString(p.path, p.password));
    EXPECT_EQ(settings.dataSource, p.path);
    EXPECT_EQ(settings.password, p.password);
  }
  // Everything else stays as written, unquoted.
  EXPECT_EQ(db::connectionStringValue("it's=fine"), "it's=fine");
  // A value holding ";" is wrapped in double quotes, or in single quotes when it also holds a
  // double quote, as "a\";b" shows.
  EXPECT_EQ(db::connectionStringValue("a;b"), "\"a;b\"");
  EXPECT_EQ(db::connectionStringValue("a\";b"), "'a\";b'");
}

TEST(ConnectionString, AnUnclosedQuoteIsAnErrorNotAGuess) {
  // The Data Source value opens a quote that is never closed, and parsing must raise rather than
  // take the rest of the string.
  EXPECT_THROW(ado::parseConnectionString("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=\"/x.mdb"), ado::Error);
}

TEST(Values, FileExistsAnswersWithoutThrowing) {
  testsupport::TempDir dir;
  auto file = dir.path() / "f.mdb";
  std::ofstream(file) << "x";
  EXPECT_TRUE(db::FileExists(file.string()));
  EXPECT_TRUE(db::FileExists(dir.path().string()));
  EXPECT_FALSE(db::FileExists((dir.path() / "missing.mdb").string()));
  EXPECT_FALSE(db::FileExists(""));
  // The length argument keeps the NUL byte inside the string; FileExists must answer false for it
  // rather than throw.
  EXPECT_FALSE(db::FileExists(std::string("bad\0path", 8)));
}

TEST(Values, NullToDefaultAndIsTableListed) {
  // Only a null Variant is replaced by the default; a non-null zero is kept.
  EXPECT_EQ(db::NullToDefault(ado::Variant{}, ado::Variant{std::u16string()}), ado::Variant{std::u16string()});
  EXPECT_EQ(db::NullToDefault(ado::Variant{int32_t{0}}, ado::Variant{std::u16string()}), ado::Variant{int32_t{0}});
  std::vector<std::string> list = {"Customers", "Orders "};
  EXPECT_TRUE(db::IsTableListed("Customers", list));
  // IsTableListed needs an exact match: a difference in case or the trailing blank of "Orders "
  // fails, while SameTableName ignores case.
  EXPECT_FALSE(db::IsTableListed("customers", list));
  EXPECT_FALSE(db::IsTableListed("Orders", list));
  EXPECT_TRUE(db::SameTableName(u"customers", u"CUSTOMERS"));
}

}  // namespace
