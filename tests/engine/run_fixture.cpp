/*
 * Builds test databases through the project's own writer and ADO layer, turns a Job into the
 * engine's RunInputs, and reads results back as rows, field names, a compatibility dump or
 * integrity findings. prepare reads the table list and the field names from the file, so it must
 * run after makeDatabase. Its newName, listedTables and onCall callbacks capture the Job by
 * reference, so the Job must outlive every run that uses its inputs. Each reader opens its own
 * connection or Database for each call.
 */
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ado/connection.h"
#include "cli/canon_dump.h"
#include "ado/recordset.h"
#include "db/connection_string.h"
#include "db/table_names.h"
#include "jet/check/integrity.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "support/database_maker.h"

namespace enginetest {

void makeDatabase(const std::filesystem::path& path, const std::vector<std::string>& statements) {
  // The path's extension must be one versionForExtension knows, because its result is dereferenced
  // directly.
  jet::createDatabase(path, *jet::versionForExtension(path));
  ado::Connection cn;
  // Read-write mode lets the statements that follow change the file.
  cn.setMode(ado::adModeReadWrite);
  cn.open(db::BuildConnectionString(path.string(), ""));
  for (const auto& s : statements) cn.execute(s);
}

void prepare(Job& job) {
  std::string cs = db::BuildConnectionString(job.file.string(), "");
  shell::RecordingMessages quiet;
  auto names = db::GetTableNames(job.file.string(), cs, quiet);
  // ASSERT_TRUE in a void function returns from prepare at once, leaving the inputs unfilled.
  ASSERT_TRUE(names.has_value());
  job.listed = *names;
  // The string is captured by value so the callback keeps working after this local goes away.
  job.inputs.connectionString = [cs] { return cs; };
  job.inputs.chosenTable = job.table;
  job.inputs.allFieldList.clear();
  // Builds the bracketed list in table order, e.g. fields ID and Name give "[ID], [Name]".
  for (const auto& f : readFields(job.file, job.table)) job.inputs.allFieldList += (job.inputs.allFieldList.empty() ? "[" : ", [") + f + "]";
  job.inputs.keyFieldList.clear();
  // Keys are quoted with backticks in the order given, e.g. Name and City give "`Name`, `City`".
  for (const auto& k : job.keys) job.inputs.keyFieldList += (job.inputs.keyFieldList.empty() ? "`" : ", `") + k + "`";
  // Read when called, so a newName changed after prepare is still seen.
  job.inputs.newName = [&job] { return job.newName; };
  job.inputs.listedTables = [&job] { return job.listed; };
  job.inputs.onCall = [&job](const std::string& call) { job.log.push_back(call); };
}

std::vector<std::vector<std::string>> readRows(const std::filesystem::path& file, const std::string& table) {
  return testsupport::queryRows(file, "SELECT * FROM [" + table + "]");
}

std::vector<std::string> readFields(const std::filesystem::path& file, const std::string& table) {
  ado::Connection cn;
  cn.open(db::BuildConnectionString(file.string(), ""));
  ado::Recordset rs;
  rs.open("SELECT * FROM [" + table + "];", cn, ado::adOpenDynamic, ado::adLockOptimistic);
  std::vector<std::string> out;
  for (size_t i = 0; i < rs.fieldCount(); ++i) out.push_back(rs.field(i).name());
  return out;
}

std::string compatDump(const std::filesystem::path& file) {
  auto db = jet::Database::open(file, {});
  canon::DumpOptions d;
  d.compat = true;
  std::ostringstream out;
  canon::writeDump(*db, out, d);
  return out.str();
}

std::vector<std::string> checkFindings(const std::filesystem::path& file) {
  auto db = jet::Database::open(file, {});
  std::vector<std::string> out;
  for (const auto& f : jet::check::checkDatabase(*db)) out.push_back(f.text);
  return out;
}

}  // namespace enginetest
