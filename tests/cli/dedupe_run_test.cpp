// A whole duplicate-removal run through the engine, on a generated table
// (bench/people_table.h: repeats, near-repeats, Null and empty cities, long Memo values,
// pages filled to the brim so that numbered rows no longer fit where they were) in a Jet4
// .mdb and an ACE .accdb. The survivors must be exactly the first row of every key, worked
// out apart from the engine from an independent reader's dump of the rows as they were; the
// file must pass the integrity check and read back identically in both independent readers.
// Also: a static recordset keeps showing rows (Memo values included) that are deleted under
// it, and a file that outgrows the inline global free map keeps working and checking clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "ado/type_codes.h"
#include "cli/canon_dump.h"
#include "engine/duplicate_removal.h"
#include "engine/run_fixture.h"  // the RunView that records
#include "jet/check/integrity.h"
#include "jet/format/data_page.h"
#include "jet/format/text.h"
#include "jet/sql/executor.h"
#include "jet/sql/statement.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/new_database.h"
#include "jet/store/row_inserter.h"
#include "jet/store/table_create.h"
#include "jet/store/usage_map.h"
#include "people_table.h"
#include "support/database_maker.h"
#include "support/oracle.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::u16string>>;

const std::string kNumber = "TEMP_COLUMN_CREATED_BY_MORVANTH";

// A new database at `file` holding the bench's People table of `rows` rows.
void makePeopleFile(const fs::path& file, jet::format::FileVersion version, size_t rows) {
  jet::createDatabase(file, version);
  bench::PeopleOptions options;
  options.rows = rows;
  bench::makePeopleTable(file, options);
}

std::string connectionString(const fs::path& p) {
  bool ace = p.extension() == ".accdb";
  return std::string(ace ? "Provider=Microsoft.ACE.OLEDB.12.0" : "Provider=Microsoft.Jet.OLEDB.4.0") +
         ";Data Source=" + p.string();
}

std::vector<std::string> findings(const fs::path& file) {
  auto db = jet::Database::open(file, {});
  std::vector<std::string> out;
  for (const auto& f : jet::check::checkDatabase(*db)) out.push_back(f.text);
  return out;
}

std::string ourDump(const fs::path& file) {
  auto db = jet::Database::open(file, {});
  canon::DumpOptions d;
  d.compat = true;
  std::ostringstream out;
  auto r = canon::writeDump(*db, out, d);
  for (const auto& p : r.problems) ADD_FAILURE() << p;
  return out.str();
}

void expectReadersAgree(const fs::path& file, const std::string& step) {
  std::string ours = ourDump(file);
  auto reader = testsupport::mdbReaderDump(file);
  auto tools = testsupport::mdbtoolsDump(file);
  if (!reader || !tools) GTEST_SKIP() << "mdbtools or mdb-reader is not installed (scripts/install-deps.sh installs them)";
  EXPECT_EQ(testsupport::compareDumps(ours, reader->output), "same") << "mdb-reader after " << step;
  EXPECT_EQ(testsupport::compareDumps(ours, tools->output), "same") << "mdbtools after " << step;
}

// Every row of a table as texts, in the order a forward-only recordset gives them.
Rows readAll(ado::Connection& c, const std::string& table) {
  ado::Recordset rs;
  rs.open("SELECT * FROM [" + table + "]", c, ado::adOpenForwardOnly, ado::adLockReadOnly);
  Rows out;
  for (; !rs.eof(); rs.moveNext()) {
    std::vector<std::u16string> row;
    for (size_t i = 0; i < rs.fieldCount(); ++i) row.push_back(ado::toText(rs.field(i).value()));
    out.push_back(std::move(row));
  }
  return out;
}

// The row lines of one table in a canonical dump (one row a line, as the readers print it).
std::vector<std::string> tableRows(const std::string& dump, const std::string& table) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  std::string line;
  const std::string header = "{\"name\":\"" + table + "\",\"columns\":[";
  bool inTable = false, inRows = false;
  while (std::getline(in, line)) {
    if (line == header) inTable = true;
    if (inTable && line.rfind("],\"rows\":[", 0) == 0) {
      inRows = true;
      continue;
    }
    if (!inRows) continue;
    if (line.empty() || line[0] != '[') break;
    if (line.back() == ',') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

// The values of a row line as they stand in the JSON text: equal texts give equal tokens.
std::vector<std::string> tokens(const std::string& row) {
  std::vector<std::string> out;
  for (size_t i = 1; i < row.size() && row[i] != ']';) {
    size_t end = i;
    if (row[i] == '"') {
      for (end = i + 1; row[end] != '"'; ++end)
        if (row[end] == '\\') ++end;
      ++end;
    } else {
      end = row.find_first_of(",]", i);
    }
    out.push_back(row.substr(i, end - i));
    i = end + (row[end] == ',' ? 1 : 0);
  }
  return out;
}

// Rows by their ID (the first column, a quoted whole number).
void sortById(std::vector<std::string>& rows) {
  auto id = [](const std::string& row) { return std::stol(tokens(row)[0].substr(1)); };
  std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return id(a) < id(b); });
}

// The run of the wizard on the People table of `file`, keyed on Name and City.
engine::RunSummary runOn(const fs::path& file, const std::string& newName, enginetest::RecordingView& view) {
  auto listed = testsupport::tableNames(file);
  engine::RunInputs in;
  in.connectionString = [&] { return connectionString(file); };
  in.chosenTable = "People";
  in.keyFieldList = "`Name`, `City`";
  in.allFieldList = "[ID], [Name], [City], [Amount], [Qty], [When], [Note], [Flag]";
  in.newName = [=] { return newName; };
  in.listedTables = [=] { return listed; };
  return engine::runDuplicateRemoval(in, view);
}

class DedupeRun : public ::testing::TestWithParam<const char*> {};

TEST_P(DedupeRun, KeepsTheFirstRowOfEveryKeyAndLeavesAFileBothReadersRead) {
  testsupport::TempDir dir;
  fs::path file = dir.path() / (std::string("people") + GetParam());
  const size_t rowCount = 5000;
  makePeopleFile(file, *jet::versionForExtension(file), rowCount);

  // What must survive, worked out from mdb-reader's dump of the rows before the run: the
  // first row, in ID order, of each (Name, City), a Null City counting as an empty one.
  auto before = testsupport::mdbReaderDump(file, "", false);
  if (!before) GTEST_SKIP() << "mdb-reader is not installed (scripts/install-deps.sh installs it)";
  std::vector<std::string> people = tableRows(before->output, "People");
  ASSERT_EQ(people.size(), rowCount);
  sortById(people);
  std::vector<std::string> expected;
  std::set<std::pair<std::string, std::string>> seen;
  size_t emptyCity = 0, nullCity = 0;
  for (const auto& row : people) {
    auto v = tokens(row);  // ID, Name, City, Amount, Qty, When, Note, Flag
    ASSERT_EQ(v.size(), 8u) << row;
    if (v[2] == "null") ++nullCity;
    if (v[2] == "\"\"") ++emptyCity;
    if (seen.emplace(v[1], v[2] == "null" ? "\"\"" : v[2]).second) expected.push_back(row);
  }
  // The generated table holds what the run must cope with, its primary key included, which
  // mdbtools reads from the index definitions as it reads Access's own.
  ASSERT_GT(people.size() - expected.size(), rowCount / 5);
  auto schema = testsupport::runCommand("mdb-schema --indexes " + testsupport::shellQuote(file.string()) + " postgres");
  if (schema.exitCode == 0) {
    EXPECT_NE(schema.output.find("ADD CONSTRAINT \"people_pkey\" PRIMARY KEY (\"id\")"), std::string::npos)
        << schema.output;
  }
  ASSERT_GT(nullCity, 0u);
  ASSERT_GT(emptyCity, 0u);

  enginetest::RecordingView view;
  auto r = runOn(file, "People2", view);
  EXPECT_EQ(testsupport::reportsIn(view.recorded.shown), std::vector<testsupport::Report>{});
  EXPECT_EQ(r.failures, 0);
  EXPECT_EQ(r.identifier, kNumber) << "Qty repeats: the run numbers the rows itself";
  EXPECT_EQ(r.rowsRead, static_cast<long>(people.size()));
  EXPECT_EQ(r.duplicatesRemoved, static_cast<long>(people.size() - expected.size()));
  EXPECT_EQ(r.rowsWritten, static_cast<long>(expected.size()));

  auto after = testsupport::mdbReaderDump(file, "", false);
  ASSERT_TRUE(after);
  std::vector<std::string> written = tableRows(after->output, "People2");
  sortById(written);
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "row " << i;
  std::vector<std::string> source = tableRows(after->output, "People");
  sortById(source);
  EXPECT_EQ(source, people) << "the chosen table is untouched";
  EXPECT_EQ(testsupport::tableNames(file), (std::vector<std::string>{"People", "People2"})) << "no scratch table left";

  EXPECT_EQ(findings(file), std::vector<std::string>{});
  expectReadersAgree(file, "the run");
}

INSTANTIATE_TEST_SUITE_P(Formats, DedupeRun, ::testing::Values(".mdb", ".accdb"),
                         [](const auto& p) { return std::string(p.param + 1); });

// Numbering rebuilds the table: rows that grow past what their page holds move on, rows
// keep their order and values (Memo values on long-value pages included), and the old
// pages go back to the free map.
TEST(DedupeRun, NumberingRewritesEveryRowInOrder) {
  testsupport::TempDir dir;
  fs::path file = dir.path() / "number.accdb";
  makePeopleFile(file, jet::format::FileVersion::Ace14, 3000);
  ado::Connection c;
  c.open(connectionString(file));
  // A copy: its ID is a plain Long, so it can be given an AutoNumber.
  c.execute("SELECT * INTO [Copy] FROM [People]");
  Rows before = readAll(c, "Copy");
  EXPECT_EQ(before, readAll(c, "People"));
  std::vector<uint32_t> oldPages;
  {
    auto db = c.database();
    auto def = db->tableDef(db->catalog().findTable(u"Copy")->tdefPage());
    oldPages = jet::mapPages(*db, def->ownedMap);
  }
  c.execute("ALTER TABLE [Copy] ADD COLUMN [N] LONG IDENTITY(1,1)");
  Rows after = readAll(c, "Copy");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i].size(), before[i].size() + 1);
    EXPECT_EQ(std::vector<std::u16string>(after[i].begin(), after[i].end() - 1), before[i]) << "row " << i;
    EXPECT_EQ(after[i].back(), jet::format::fromUtf8(std::to_string(i + 1))) << "row " << i;
  }
  {
    auto db = c.database();
    auto def = db->tableDef(db->catalog().findTable(u"Copy")->tdefPage());
    auto newPages = jet::mapPages(*db, def->ownedMap);
    EXPECT_GT(newPages.size(), oldPages.size()) << "four more bytes a row: the rows need more pages";
    for (uint32_t p : oldPages) EXPECT_TRUE(jet::freemap::isFree(*db, p)) << "old page " << p;
    for (uint32_t p : newPages) EXPECT_FALSE(jet::freemap::isFree(*db, p)) << "new page " << p;
  }
  // The table goes on as usual: a new row gets the next number.
  c.execute("INSERT INTO [Copy] ([Name], [Qty]) VALUES ('Late', 7)");
  Rows more = readAll(c, "Copy");
  EXPECT_EQ(more.back()[1], u"Late");
  EXPECT_EQ(more.back().back(), jet::format::fromUtf8(std::to_string(before.size() + 1)));
  c.close();
  EXPECT_EQ(findings(file), std::vector<std::string>{});
  expectReadersAgree(file, "numbering");
}

// A static recordset is a copy taken when it opens: rows deleted afterwards, long Memo
// values among them, still read as they were; a keyset recordset reads the file.
TEST(DedupeRun, StaticRecordsetShowsRowsDeletedUnderIt) {
  testsupport::TempDir dir;
  fs::path file = dir.path() / "static.mdb";
  makePeopleFile(file, jet::format::FileVersion::Jet4, 2000);
  ado::Connection c;
  c.open(connectionString(file));
  Rows before = readAll(c, "People");
  ado::Recordset rs;
  rs.open("SELECT `Note`, `Name`, `ID`, `Flag` FROM `People` ORDER BY `ID` DESC", c, ado::adOpenStatic, ado::adLockOptimistic);
  ado::Recordset keyset;
  keyset.open("SELECT `ID` FROM `People`", c, ado::adOpenKeyset, ado::adLockReadOnly);
  ASSERT_EQ(rs.recordCount(), static_cast<long>(before.size()));
  // Delete every row (the long notes' pages are released), then walk the snapshot.
  EXPECT_EQ(c.execute("DELETE FROM [People]"), static_cast<long>(before.size()));
  size_t longNotes = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_FALSE(rs.eof());
    const auto& row = before[before.size() - 1 - i];  // ID descending: the table in reverse
    EXPECT_EQ(ado::toText(rs.field(0).value()), row[6]) << "position " << i;
    EXPECT_EQ(ado::toText(rs.field(1).value()), row[1]) << "position " << i;
    EXPECT_EQ(ado::toText(rs.field(2).value()), row[0]) << "position " << i;
    EXPECT_EQ(ado::toText(rs.field(3).value()), row[7]) << "position " << i;
    if (row[6].size() > 64) ++longNotes;
    rs.moveNext();
  }
  EXPECT_TRUE(rs.eof());
  EXPECT_GT(longNotes, 0u);
  EXPECT_THROW(keyset.field(0).value(), ado::Error) << "a keyset cursor reads the deleted row from the file";
}

// A file past what page 1 can map inline: the global free map becomes a reference map over
// bitmap pages, a reopened file goes on allocating through it (and grows it by a bitmap
// page when the file enters the next range), and the file checks clean and reads back in
// both readers.
TEST(DedupeRun, FilesPastTheInlineFreeMapKeepAReferenceMap) {
  testsupport::TempDir dir;
  fs::path file = dir.path() / "large.accdb";
  jet::createDatabase(file, jet::format::FileVersion::Ace14);
  auto exec = [](jet::Database& db, const std::string& sql) {
    return jet::sql::execute(db, jet::sql::parse(jet::format::fromUtf8(sql)));
  };
  auto globalKind = [](jet::Database& db) {
    auto page = db.pager().read(1);
    auto info = jet::format::decodeDataPage(*page, db.layout());
    return jet::format::rowBytes(*page, info, 0)[0];
  };
  // Rows of about 3.6 KB: one a page. Letters above U+00FF leave nothing to compress.
  const std::u16string wide(255, u'\u0101');
  constexpr size_t kRows = 32500;
  {
    jet::Database::Options o;
    o.writable = true;
    auto db = jet::Database::open(file, o);
    exec(*db, "CREATE TABLE Big (A TEXT(255), B TEXT(255), C TEXT(255), D TEXT(255), E TEXT(255), F TEXT(255), G TEXT(255))");
    EXPECT_EQ(globalKind(*db), 0) << "a new file maps its pages inline";
    db->writeStatement(false, [&] {
      jet::RowInserter in(*db, db->catalog().findTable(u"Big")->tdefPage());
      for (size_t i = 0; i < kRows; ++i) in.insert({wide, wide, wide, wide, wide, wide, wide});
      in.finish();
    });
    // A table after Big's pages keeps them from being the end of the file, which a
    // checkpoint would cut off once they are free.
    exec(*db, "CREATE TABLE Pin (N LONG)");
    db->checkpoint();
    EXPECT_GT(db->pager().pageCount(), kRows);
    EXPECT_EQ(globalKind(*db), 1) << "past the inline map's reach it is a reference map";
  }
  EXPECT_EQ(findings(file), std::vector<std::string>{});
  uint32_t pagesBefore = 0;
  {
    jet::Database::Options o;
    o.writable = true;
    auto db = jet::Database::open(file, o);
    pagesBefore = db->pager().pageCount();
    auto bigPages = jet::mapPages(*db, db->tableDef(db->catalog().findTable(u"Big")->tdefPage())->ownedMap);
    exec(*db, "DROP TABLE Big");
    for (uint32_t p : bigPages) ASSERT_TRUE(jet::freemap::isFree(*db, p)) << "page " << p;
    // The same session reuses what it freed: a small table fits in the file as it is.
    exec(*db, "CREATE TABLE Small (N LONG, T TEXT(20))");
    for (int i = 0; i < 50; ++i) exec(*db, "INSERT INTO Small VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
    EXPECT_EQ(db->pager().pageCount(), pagesBefore);
  }
  EXPECT_EQ(findings(file), std::vector<std::string>{});
  expectReadersAgree(file, "drop and reuse");
  {
    // Reopened, the freed pages are not known to hold nothing (their type bytes say data
    // pages), so new pages are appended, past the first bitmap page's range.
    jet::Database::Options o;
    o.writable = true;
    auto db = jet::Database::open(file, o);
    exec(*db, "CREATE TABLE Wide (A TEXT(255), B TEXT(255), C TEXT(255), D TEXT(255), E TEXT(255), F TEXT(255), G TEXT(255))");
    db->writeStatement(false, [&] {
      jet::RowInserter in(*db, db->catalog().findTable(u"Wide")->tdefPage());
      for (size_t i = 0; i < 400; ++i) in.insert({wide, u"x", u"y", wide, wide, wide, wide});
      in.finish();
    });
    db->checkpoint();
    EXPECT_GT(db->pager().pageCount(), uint32_t{32736}) << "the file entered the second bitmap page's range";
    exec(*db, "DELETE FROM Wide WHERE B = 'x'");
  }
  EXPECT_EQ(findings(file), std::vector<std::string>{});
  expectReadersAgree(file, "growing past the first bitmap page");
}

}  // namespace

// The run's scratch table does not stay in the file as free pages: afterwards the file is
// at most 5 % larger than before plus the new table (measured as what a second copy of the
// new table adds); a run whose new table cannot be made leaves it within 5 % of its size.
TEST_P(DedupeRun, GivesItsSpaceBack) {
  testsupport::TempDir dir;
  fs::path file = dir.path() / (std::string("people") + GetParam());
  makePeopleFile(file, *jet::versionForExtension(file), 20000);
  auto failing = dir.path() / (std::string("failing") + GetParam());
  fs::copy_file(file, failing);
  const double before = static_cast<double>(fs::file_size(file));

  enginetest::RecordingView view;
  ASSERT_EQ(runOn(file, "People2", view).failures, 0);
  const double after = static_cast<double>(fs::file_size(file));
  auto measure = dir.path() / (std::string("measure") + GetParam());
  fs::copy_file(file, measure);
  {
    ado::Connection c;
    c.setMode(ado::adModeReadWrite);
    c.open(connectionString(measure));
    c.execute("SELECT * INTO [Measure] FROM [People2]");
  }
  const double newTable = static_cast<double>(fs::file_size(measure)) - after;
  EXPECT_GT(newTable, 0.0);
  EXPECT_LE(after, 1.05 * (before + newTable)) << "before " << before << ", new table " << newTable;
  EXPECT_EQ(findings(file), std::vector<std::string>{});

  enginetest::RecordingView failingView;
  EXPECT_GT(runOn(failing, "Bad!Name", failingView).failures, 0);
  EXPECT_EQ(testsupport::tableNames(failing), std::vector<std::string>{"People"});
  EXPECT_LE(static_cast<double>(fs::file_size(failing)), 1.05 * before);
  EXPECT_EQ(findings(failing), std::vector<std::string>{});
}

// A recordset that reads rows by their location keeps reading the right rows when a drop
// in the same session moves the tables written since the file was opened: its table stays
// where it is until it is closed, and moves at the next drop after that.
TEST(DedupeRun, AnOpenRecordsetKeepsItsTableInPlace) {
  testsupport::TempDir dir;
  fs::path file = dir.path() / "pinned.accdb";
  makePeopleFile(file, jet::format::FileVersion::Ace14, 3000);
  ado::Connection c;
  c.setMode(ado::adModeReadWrite);
  c.open(connectionString(file));
  for (const char* t : {"Lowest", "Lower", "Upper"}) c.execute(std::string("SELECT * INTO [") + t + "] FROM [People]");
  const Rows expected = readAll(c, "Upper");
  {
    ado::Recordset rs;
    rs.open("SELECT * FROM [Upper]", c, ado::adOpenDynamic, ado::adLockOptimistic);
    c.execute("DROP TABLE [Lower]");
    Rows seen;
    for (; !rs.eof(); rs.moveNext()) {
      std::vector<std::u16string> row;
      for (size_t i = 0; i < rs.fieldCount(); ++i) row.push_back(ado::toText(rs.field(i).value()));
      seen.push_back(std::move(row));
    }
    EXPECT_EQ(seen, expected);
  }
  auto size = fs::file_size(file);
  c.execute("DROP TABLE [Lowest]");
  EXPECT_LT(fs::file_size(file), size) << "closed, the table moved down into the freed pages";
  EXPECT_EQ(readAll(c, "Upper"), expected);
  c.close();
  EXPECT_EQ(findings(file), std::vector<std::string>{});
}
