// The statement texts the duplicate-removal run issues, and malformed SQL, through the parser.
#include <gtest/gtest.h>

#include <optional>

#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/sql/parse_cache.h"
#include "jet/sql/statement.h"

using namespace jet::sql;

TEST(SqlParser, TheStatementsOfARunParseIntoTheirParts) {
  // Each statement is taken out with std::get, which throws std::bad_variant_access if parse
  // returned another statement kind, so a wrong kind fails the test by exception. SELECT * leaves
  // columns empty instead of holding a star, bracketed names come back without brackets, and the
  // mixed-case keyword From is accepted.
  auto copy = std::get<Select>(parse(u"SELECT * INTO [TEMP_TABLE_CREATED_BY_MORVANTH] From [Customers]"));
  EXPECT_TRUE(copy.columns.empty());
  EXPECT_EQ(copy.into, u"TEMP_TABLE_CREATED_BY_MORVANTH");
  EXPECT_EQ(copy.table, u"Customers");

  // Backtick-quoted names are unquoted just like bracketed ones, a missing space after a comma is
  // accepted, and a lowercase order by with no direction gives an ascending entry.
  auto walk = std::get<Select>(parse(u"SELECT `Name`, `City`,`ID` FROM `TEMP_TABLE_CREATED_BY_MORVANTH` order by ID"));
  EXPECT_EQ(walk.columns, (std::vector<std::u16string>{u"Name", u"City", u"ID"}));
  ASSERT_EQ(walk.orderBy.size(), 1u);
  EXPECT_EQ(walk.orderBy[0].column, u"ID");
  EXPECT_FALSE(walk.orderBy[0].descending);

  // The where clause is a single column-equals-literal comparison, and a numeric literal keeps its
  // digits as text ("4") rather than a converted value.
  auto del = std::get<Delete>(parse(u"delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `ID`=4"));
  ASSERT_TRUE(del.where);
  EXPECT_EQ(del.where->column, u"ID");
  EXPECT_EQ(del.where->value.kind, Literal::Kind::Number);
  EXPECT_EQ(del.where->value.text, u"4");

  // IDENTITY(1,1) fills both seed and step, and the type name is kept as the word written.
  auto add = std::get<AddColumn>(parse(
      u"ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)"));
  EXPECT_EQ(add.table, u"TEMP_TABLE_CREATED_BY_MORVANTH");
  EXPECT_EQ(add.column, u"TEMP_COLUMN_CREATED_BY_MORVANTH");
  EXPECT_EQ(add.typeName, u"LONG");
  EXPECT_TRUE(add.identity);
  EXPECT_EQ(add.seed, 1);
  EXPECT_EQ(add.step, 1);

  // The final copy names its columns, so columns has three entries while into names the new table
  // and table names the source.
  auto final = std::get<Select>(parse(u"SELECT [ID], [Name], [City] INTO [Customers2] FROM [TEMP_TABLE_CREATED_BY_MORVANTH]"));
  EXPECT_EQ(final.columns.size(), 3u);
  EXPECT_EQ(final.into, u"Customers2");

  // A trailing semicolon is accepted after the last name.
  EXPECT_EQ(std::get<DropTable>(parse(u"DROP TABLE [Customers2]")).table, u"Customers2");
  EXPECT_EQ(std::get<Select>(parse(u"SELECT * FROM `Customers2`;")).table, u"Customers2");
}

// A bracketed column name may contain a space. A negative number keeps its sign in the literal
// text. A doubled quote inside a string literal decodes to one quote.
TEST(SqlParser, InsertAndCreateCarryTheirValues) {
  auto ins = std::get<Insert>(parse(u"INSERT INTO [T] (a, [b c]) VALUES (-12, 'it''s')"));
  EXPECT_EQ(ins.columns, (std::vector<std::u16string>{u"a", u"b c"}));
  ASSERT_EQ(ins.values.size(), 2u);
  EXPECT_EQ(ins.values[0].text, u"-12");
  EXPECT_EQ(ins.values[1].kind, Literal::Kind::Text);
  EXPECT_EQ(ins.values[1].text, u"it's");
  // COUNTER alone marks the column as identity, and TEXT(50) carries its size into the column.
  auto create = std::get<CreateTable>(parse(u"CREATE TABLE Customers (ID COUNTER, Name TEXT(50), City TEXT(50))"));
  ASSERT_EQ(create.columns.size(), 3u);
  EXPECT_TRUE(create.columns[0].identity);
  EXPECT_EQ(create.columns[1].size, 50);
}

// The texts cover empty and truncated input, an unclosed bracket, a string literal used as a
// table, DROP without TABLE, a missing comparison value, a table alias, IDENTITY with one
// argument, an empty item between commas, and UPDATE, which the parser does not accept as a
// statement.
TEST(SqlParser, MalformedStatementsAreSyntaxErrorsNamingWhereTheyFail) {
  for (const char16_t* bad : {u"", u"SELECT", u"SELECT * FROM", u"SELECT * FROM [T", u"SELECT * FROM 'x'",
                              u"DROP [T]", u"delete from T where", u"delete from T where a =", u"SELECT * FROM T T2",
                              u"ALTER TABLE T ADD COLUMN C LONG IDENTITY(1)", u"SELECT a,, b FROM T", u"UPDATE T SET a=1"}) {
    try {
      parse(bad);
      // Only the length of the text is printed here; SCOPED_TRACE is not used, so a wrongly
      // accepted text shows up as its character count.
      ADD_FAILURE() << "parsed: " << std::string(bad, bad + std::char_traits<char16_t>::length(bad)).size();
    } catch (const jet::Error& e) {
      // Both the error kind and the message wording are checked, so a different exception type or
      // message fails even when parsing is refused.
      EXPECT_EQ(e.kind(), jet::ErrorKind::SqlSyntax);
      EXPECT_NE(std::string(e.what()).find("Syntax error"), std::string::npos);
    }
  }
}

// A walk's deletes differ only in their trailing number: the cache gives what the parser
// gives for each text, and parses in full whatever is more than new digits in that place.
TEST(SqlParser, ACacheOfTheLastDeleteParsesEveryTextAsTheParserDoes) {
  // The order of these texts matters because the cache keeps the last delete. Each text follows
  // one it differs from in a single way: new digits, no digits, a number too large, a semicolon,
  // an extra OR, a sign, an exponent, a letter, another table, another column, a quoted literal,
  // or an intervening DROP. A cache that reused the previous parse too eagerly would disagree with
  // the parser on one of them.
  const std::vector<std::string> texts = {
      "delete from `T` where `ID`=4",
      "delete from `T` where `ID`=17",
      "delete from `T` where `ID`=",
      "delete from `T` where `ID`=99999999999999999999",
      "delete from `T` where `ID`=17;",
      "delete from `T` where `ID`=5 OR `ID`=6",
      "delete from `T` where `ID`=-5",
      "delete from `T` where `ID`=-6",
      "delete from `T` where `ID`=1e5",
      "delete from `T` where `ID`=x5",
      "delete from `U` where `ID`=5",
      "delete from `U` where `Name`='5'",
      "delete from `U` where `Name`=5",
      "DROP TABLE T1",
      "DROP TABLE T2",
      "delete from `U` where `Name`=6",
  };
  // One cache serves every text, so each call sees whatever the previous text left behind.
  ParseCache cache;
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // An empty optional means that parse threw. The messages are compared exactly, so the cache
    // must raise the same error text as the parser.
    std::optional<Statement> full, cached;
    std::string fullError, cachedError;
    try {
      // The parser takes UTF-16 while the cache takes the UTF-8 text directly, so the conversion
      // path is part of what is compared.
      full = parse(jet::format::fromUtf8(text));
    } catch (const jet::Error& e) {
      fullError = e.what();
    }
    try {
      cached = cache.parse(text);
    } catch (const jet::Error& e) {
      cachedError = e.what();
    }
    EXPECT_EQ(cachedError, fullError);
    // Both must succeed or both must fail; on failure only the message comparison above applies.
    ASSERT_EQ(cached.has_value(), full.has_value());
    if (!full) continue;
    // index() compares which statement alternative each variant holds.
    ASSERT_EQ(cached->index(), full->index());
    // Only deletes are compared field by field; other statement kinds, such as the DROPs, are
    // checked only by alternative.
    if (auto* d = std::get_if<Delete>(&*full)) {
      const auto& c = std::get<Delete>(*cached);
      EXPECT_EQ(c.table, d->table);
      ASSERT_EQ(c.where.has_value(), d->where.has_value());
      if (!d->where) continue;
      EXPECT_EQ(c.where->column, d->where->column);
      EXPECT_EQ(c.where->value.kind, d->where->value.kind);
      EXPECT_EQ(c.where->value.text, d->where->value.text);
    }
  }
}
