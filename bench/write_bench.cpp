// Benchmark: the statements of a duplicate-removal run on a generated table of fixed
// content. Prints rows per second for each step and peak memory.
//   quorvane-write-bench [ROWS]   (default 200000)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "jet/sql/executor.h"
#include "jet/sql/statement.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "jet/store/row_inserter.h"

namespace fs = std::filesystem;

namespace {

// Seconds since t, measured on the steady clock so that a change of the wall clock during a step
// cannot distort the timing.
double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void report(const char* what, size_t rows, double seconds) {
  std::printf("%-44s %9zu rows  %8.3f s  %12.0f rows/s\n", what, rows, seconds, static_cast<double>(rows) / seconds);
}

// Each call parses its SQL text anew and returns the executor's count of rows affected; no parse
// is reused, so the delete loop below pays a parse for every statement.
long exec(jet::Database& db, const std::string& sql) {
  return jet::sql::execute(db, jet::sql::parse(jet::format::fromUtf8(sql)));
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that does not start with a number makes std::stoul throw, which ends the program
  // before anything is created.
  size_t rows = argc > 1 ? std::stoul(argv[1]) : 200000;
  fs::path dir = fs::temp_directory_path() / "quorvane-write-bench";
  // Removing the directory first means leftovers from an earlier run cannot affect the file size
  // or the table creation.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path file = dir / "bench.accdb";
  jet::createDatabase(file, jet::format::FileVersion::Ace14);
  {
    auto db = jet::Database::open(file, {});
    exec(*db, "CREATE TABLE Customers (Name TEXT(50), City TEXT(50), Visits SHORT)");
    const char* names[] = {"Ann", "Bob", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hiro"};
    const char* cities[] = {"Oslo", "Rome", "Lisbon", "Tallinn", "Kyoto", "Lima", "Quito"};
    auto t = std::chrono::steady_clock::now();
    db->writeStatement(false, [&] {
      uint32_t page = db->catalog().findTable(u"Customers")->tdefPage();
      jet::RowInserter in(*db, page);
      for (size_t i = 0; i < rows; ++i) {
        // About one row in eight repeats an earlier (Name, City).
        std::string name = std::string(names[i % 8]) + std::to_string(i / 8 % 1000);
        // Name repeats every 8,000 rows (8 names times 1,000 suffixes) and City every 7 rows, so
        // the same pair comes back every 56,000 rows: row 3 is "Dmitri0", Tallinn, and row 8003 is
        // "Dmitri0", Lisbon.
        in.insert({jet::format::fromUtf8(name), jet::format::fromUtf8(cities[i % 7]), static_cast<int16_t>(i % 100)});
      }
      in.finish();
    });
    // The checkpoint is inside the timed step, so the insert rate includes writing the pages to
    // the file.
    db->checkpoint();
    report("insert (one statement)", rows, since(t));

    t = std::chrono::steady_clock::now();
    exec(*db, "SELECT * INTO [TEMP_TABLE_CREATED_BY_MORVANTH] From [Customers]");
    report("SELECT * INTO scratch", rows, since(t));

    t = std::chrono::steady_clock::now();
    // The identity numbers the scratch rows 1, 2, 3, ..., which the deletes below address one by
    // one.
    exec(*db, "ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)");
    report("ADD COLUMN ... IDENTITY (numbers every row)", rows, since(t));

    t = std::chrono::steady_clock::now();
    // Deletes every tenth row by its identity, ids 1, 11, 21 and so on: for 200,000 rows that is
    // 20,000 statements, the last for id 199,991.
    size_t deletes = rows / 10;
    for (size_t i = 0; i < deletes; ++i)
      exec(*db, "delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `TEMP_COLUMN_CREATED_BY_MORVANTH`=" + std::to_string(i * 10 + 1));
    report("DELETE ... WHERE id = v (one statement each)", deletes, since(t));

    t = std::chrono::steady_clock::now();
    exec(*db, "SELECT [Name], [City], [Visits] INTO [Customers2] FROM [TEMP_TABLE_CREATED_BY_MORVANTH]");
    exec(*db, "DROP TABLE [TEMP_TABLE_CREATED_BY_MORVANTH]");
    db->checkpoint();
    // Each deleted id matched exactly one row, so the rows copied are rows minus deletes.
    report("SELECT ... INTO result + DROP scratch", rows - deletes, since(t));
  }
  // ru_maxrss is the process's peak resident set size, read after the block has closed the
  // database.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("file size: %.1f MiB, peak resident memory: %ld KiB\n",
              static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0), u.ru_maxrss);
  fs::remove_all(dir);
}
