// Calculated columns (Access 2010 and later): a whole duplicate-removal run on the real
// table of calcFieldTestV2010.accdb, keyed on a calculated Yes/No. The new table's columns
// are ordinary columns of the result types holding the computed values, which both
// independent readers read as we do (neither can read the calculated source itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "cli/canon_dump.h"
#include "jet/check/integrity.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

std::string cli() {
  if (const char* env = std::getenv("QUORVANE_CLI")) return env;
  return std::string(QUORVANE_BINARY_DIR) + "/src/cli/quorvane-cli";
}

std::vector<std::string> findings(const std::filesystem::path& file) {
  auto db = jet::Database::open(file, {});
  std::vector<std::string> out;
  for (const auto& f : jet::check::checkDatabase(*db)) out.push_back(f.text);
  return out;
}

std::string ourDump(const std::filesystem::path& file, const std::u16string& table, bool compat) {
  auto db = jet::Database::open(file, {});
  canon::DumpOptions d;
  d.compat = compat;
  d.table = table;
  std::ostringstream out;
  EXPECT_TRUE(canon::writeDump(*db, out, d).complete);
  return out.str();
}

struct Table {
  std::vector<jet::format::ColumnDef> columns;
  std::vector<std::vector<jet::Value>> rows;
};

Table readTable(jet::Database& db, std::u16string_view name) {
  Table t;
  jet::RowCursor cursor(db, db.catalog().findTable(name)->tdefPage());
  t.columns = cursor.def().columns;
  while (cursor.next()) {
    std::vector<jet::Value> row;
    for (const auto& c : t.columns) row.push_back(cursor.value(c));
    t.rows.push_back(std::move(row));
  }
  return t;
}

long double asNumber(const jet::Decimal& d) {
  long double v = 0;
  for (jet::Uint128 m = d.magnitude, place = 1; m > 0; m /= 10, place *= 10) v += static_cast<long double>(m % 10) * static_cast<long double>(place);
  v /= std::pow(10.0L, d.scale);
  return d.negative ? -v : v;
}

}  // namespace

TEST(CalculatedColumns, ARunCopiesTheComputedValuesIntoOrdinaryColumns) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  auto file = tmp.copyIn(testsupport::fixture("V2010/calcFieldTestV2010.accdb"), "calc.accdb");
  const auto baseline = findings(file);
  std::string q = testsupport::shellQuote(file.string());
  auto run = testsupport::runCommand(testsupport::shellQuote(cli()) + " dedupe " + q + " --table Table1 --key IsRich --into Kept");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("rows read 4, duplicates removed 2, rows written 2,"), std::string::npos) << run.output;
  EXPECT_EQ(findings(file), baseline);

  auto db = jet::Database::open(file, {});
  Table source = readTable(*db, u"Table1");
  Table kept = readTable(*db, u"Kept");
  ASSERT_EQ(kept.columns.size(), source.columns.size());
  // The run's identifier is the table's last Long Integer field, here the calculated
  // LastFirstLen: of each IsRich value the row with the smallest LastFirstLen survives.
  auto indexOf = [&](std::u16string_view name) {
    for (size_t c = 0; c < source.columns.size(); ++c)
      if (source.columns[c].name == name) return c;
    ADD_FAILURE() << "no column " << jet::format::toUtf8(name);
    return size_t{0};
  };
  size_t identifier = indexOf(u"LastFirstLen"), isRich = indexOf(u"IsRich");
  std::map<bool, size_t> firstOf;  // IsRich value -> source row
  for (size_t r = 0; r < source.rows.size(); ++r) {
    bool v = std::get<bool>(source.rows[r][isRich]);
    auto it = firstOf.find(v);
    if (it == firstOf.end() || std::get<int32_t>(source.rows[r][identifier]) < std::get<int32_t>(source.rows[it->second][identifier]))
      firstOf[v] = r;
  }
  std::vector<size_t> survivors;
  for (const auto& [v, r] : firstOf) survivors.push_back(r);
  std::sort(survivors.begin(), survivors.end());  // the new table keeps the table's order
  ASSERT_EQ(kept.rows.size(), survivors.size());
  int calculated = 0;
  for (size_t c = 0; c < source.columns.size(); ++c) {
    const auto& from = source.columns[c];
    const auto& to = kept.columns[c];
    SCOPED_TRACE(jet::format::toUtf8(from.name));
    EXPECT_FALSE(to.calculated());
    EXPECT_EQ(to.type(), from.type());
    if (from.calculated()) ++calculated;
    for (size_t k = 0; k < survivors.size(); ++k) {
      const auto& want = source.rows[survivors[k]][c];
      const auto& got = kept.rows[k][c];
      const auto* a = std::get_if<jet::Decimal>(&want);
      const auto* b = std::get_if<jet::Decimal>(&got);
      if (a && b && from.calculated()) {
        // A calculated Decimal keeps its own scale per value; the copy's column has one, and
        // 28 digits in all: what passes them is rounded at the last place.
        long double x = asNumber(*a), y = asNumber(*b);
        EXPECT_LE(std::fabs(x - y), std::max(0.5L * std::pow(10.0L, -b->scale), std::fabs(x) * 1e-17L)) << k;
      } else {
        EXPECT_EQ(got, want) << "row " << k;
      }
    }
  }
  EXPECT_GE(calculated, 10);
  db.reset();

  // The independent readers read the new table exactly as we do, the full form included.
  if (auto reader = testsupport::mdbReaderDump(file, "", false, "Kept")) {
    EXPECT_EQ(testsupport::compareDumps(ourDump(file, u"Kept", false), reader->output), "same");
  }
  if (auto tools = testsupport::mdbtoolsDump(file, "Kept")) {
    EXPECT_EQ(testsupport::compareDumps(ourDump(file, u"Kept", true), tools->output), "same");
  }
}
