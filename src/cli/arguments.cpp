/*
 * Builds the command line with CLI11 and parses it into Args. Each operation is a subcommand with
 * a description and an examples footer. Its options are bound straight to fields of `a`, so
 * parsing fills them. Small helpers declare the FILE positional and the --password option the same
 * way for every command that takes them. parseArguments registers everything, hands the parse,
 * help and error output to shell::parseCommandLine, and on success stores the name of the one
 * chosen subcommand in a.command for the caller to dispatch on.
 */
#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/dedupe_report.h"
#include "shell/command_line.h"

namespace cli {

namespace {

// The program's description, shown at the top of the general help.
constexpr const char* kProgram =
    "Reads, checks and writes Microsoft Access databases (.mdb, .accdb) with Quorvane's own engine, "
    "and removes the duplicate rows of a table as the Quorvane wizard does. "
    "\"quorvane-cli COMMAND --help\" shows one command with its examples.";

// Becomes an "Exit status" section of the help and manual page. 64 is the status parseArguments
// returns after a usage error.
constexpr const char* kExitStatuses =
    "0  everything was done\n"
    "1  the file cannot be opened (a wrong password included) or is refused, check found a problem, the "
    "dedupe run met a failure or compact could not be done\n"
    "2  some value or table could not be read\n"
    "64  the command line is wrong: an unknown command or option, a missing or extra argument";

// Adds a subcommand and puts its examples in the footer, so they print after the options in that
// command's own help. The returned pointer is owned by `app` and lives only as long as it does.
CLI::App* command(CLI::App& app, const char* name, const char* description, const char* examples) {
  auto* c = app.add_subcommand(name, description);
  c->footer(examples);
  return c;
}

// FILE is the required positional of every command that calls this. create passes its own
// description; the others use the default.
void fileArgument(CLI::App* c, Args& a, const char* description = "the database file (.mdb or .accdb)") {
  c->add_option("FILE", a.file, description)->required();
}

// --password is optional. option_text("P") shows P as the value's placeholder in the help.
void passwordOption(CLI::App* c, Args& a) {
  c->add_option("--password", a.password, "the database password (also of a file encrypted with a password)")
      ->option_text("P");
}

}  // namespace

std::optional<int> parseArguments(int argc, const char* const* argv, Args& a) {
  // The app is local, but its options write into `a` during the parse. Fields of `a` whose options
  // are not given keep the values they had on entry.
  CLI::App app(kProgram, "quorvane-cli");
  shell::setUpCommandLine(app, {{"Exit status", kExitStatuses}});
  // Exactly one subcommand must be given; none or two is a usage error. This is what makes front()
  // at the end refer to the chosen command.
  app.require_subcommand(1);

  auto* tables = command(app, "tables",
                         "list every table with its type, one JSON object a line, as the tables schema rowset "
                         "reports them",
                         "List the tables of a database that has a password:\n"
                         "$ quorvane-cli tables shop.accdb --password=secret\n");
  fileArgument(tables, a);
  passwordOption(tables, a);

  auto* dump = command(app, "dump",
                       "print the user tables in the canonical JSON form that the independent readers also "
                       "print, so that outputs can be compared byte for byte",
                       "Print one table with its rows sorted:\n"
                       "$ quorvane-cli dump shop.mdb --table Customers --sort\n");
  fileArgument(dump, a);
  passwordOption(dump, a);
  dump->add_flag("--compat", a.compat, "apply the lossy rules that make the dump comparable with mdbtools");
  // dump and dedupe both bind --table to a.table. This works because only one subcommand is parsed
  // per run. Here the option is optional; for dedupe it is required.
  dump->add_option("--table", a.table, "dump only table T")->option_text("T");
  dump->add_flag("--sort", a.sort, "sort the row lines of each table");
  dump->add_flag("--system", a.system, "include the system tables");

  auto* sql = command(app, "sql",
                      "run the statements in order on one connection (SELECT, SELECT ... INTO, INSERT, DELETE, "
                      "DROP TABLE, ALTER TABLE ... ADD COLUMN, CREATE TABLE); a final SELECT prints its rows as "
                      "JSON, any other statement the count of rows it affected",
                      "Add a row, then show the table:\n"
                      "$ quorvane-cli sql shop.mdb \"INSERT INTO Customers (Name) VALUES ('Ann')\" "
                      "\"SELECT * FROM Customers\"\n");
  fileArgument(sql, a);
  // FILE is declared before STATEMENT, so the first positional is the file and the ones after it
  // are the statements. At least one statement is required.
  sql->add_option("STATEMENT", a.extra, "an SQL statement")->required();
  passwordOption(sql, a);

  auto* check = command(app, "check",
                        "check page ownership, usage maps, row counts, rows and index order; one line per "
                        "problem, or OK",
                        "$ quorvane-cli check shop.mdb\n");
  fileArgument(check, a);
  passwordOption(check, a);

  auto* create = command(app, "create",
                         "create a new, empty database: FILE.mdb a Jet4 file (Access 2000-2003), FILE.accdb an "
                         "Access 2010 file; an existing file is never replaced",
                         "Create a database whose name starts with a dash:\n"
                         "$ quorvane-cli create -- -new.accdb\n");
  // create has no --password option.
  fileArgument(create, a, "the new file, ending in .mdb or .accdb");

  auto* compact = command(app, "compact",
                          "give the file's free pages back: move the pages of tables without indexes (rows, long "
                          "values) down into free pages and cut the free pages off the end of the file; every "
                          "object reads as before. Table definitions and indexes stay where they are. Refused when check "
                          "finds a problem. Prints the size before and after",
                          "Compact a database that is encrypted with a password:\n"
                          "$ quorvane-cli compact shop.accdb --password=secret\n");
  fileArgument(compact, a);
  passwordOption(compact, a);

  auto* dedupe = command(app, "dedupe",
                         "the wizard's \"Start Creating\" without windows: copy table T to a scratch table, walk "
                         "it in identifier order deleting every row whose F1,F2,... values (compared as text, "
                         "exactly; Null equals the empty text) were seen before, write the survivors into NEW "
                         "with T's fields and drop the scratch table; T itself is never written. Prints \"rows "
                         "read R, duplicates removed D, rows written W, S seconds\"; error reports go to standard "
                         "error. Without the options after --password, the run is exactly the wizard's",
                         "Keep the first of the customers with the same name and city, in Customers2:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City\n"
                         "The same into a table of another name:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --into Unique\n"
                         "See what would go, without writing anything:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --dry-run\n"
                         "List every group of duplicates in a spreadsheet file:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --dry-run --report groups.csv\n"
                         "Keep the removed rows in a table of their own:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --removed-into Removed\n"
                         "Count \"Smith\" and \"SMITH\" as the same name:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --match access\n"
                         "Keep the last row of each group instead of the first:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --keep last\n"
                         "End with one JSON object, for scripts:\n"
                         "$ quorvane-cli dedupe shop.mdb --table Customers --key Name,City --json\n");
  fileArgument(dedupe, a);
  dedupe->add_option("--table", a.table, "the table whose duplicate rows go (it is only read)")
      ->option_text("T")
      ->required();
  dedupe->add_option("--key", a.key, "the fields, separated by commas, whose values make two rows duplicates")
      ->option_text("F1,F2,...")
      ->required();
  // When --into is absent, a.into keeps its value from before the parse.
  dedupe->add_option("--into", a.into, "the new table (default: T followed by 2); a table of that name is replaced")
      ->option_text("NEW");
  passwordOption(dedupe, a);
  // The flag's pointer is kept so that --removed-into can be declared as excluding it.
  auto* dryRun = dedupe->add_flag("--dry-run", a.dedupe.dryRun,
                                  "read only and print what the run would do (rows read, duplicates, rows kept); the "
                                  "file stays as it was, byte for byte");
  dedupe
      ->add_option("--report", a.dedupe.report,
                   "write every group of duplicates (the key's values, the identifier of the row that survives, "
                   "those of the rows that go) to FILE, as CSV or JSON by its extension; with or without --dry-run")
      ->option_text("FILE")
      ->check([](const std::string& path) {
        return isReportName(path) ? std::string() : "the report file must end in .csv or .json: " + path;
      });
  dedupe
      ->add_option("--removed-into", a.dedupe.removedInto,
                   "also write the removed rows, with all their fields, into TABLE (a new table: refused when it "
                   "exists or is T or NEW); NEW and TABLE together hold T's rows")
      ->option_text("TABLE")
      ->excludes(dryRun);
  dedupe
      ->add_option("--match", a.dedupe.match,
                   "exact (the default): texts are equal when they are the same, character for character; access: "
                   "when their keys in the column's sort order are, as in Access's queries (\"Smith\" and \"SMITH\" "
                   "are then the same)")
      ->option_text("exact|access")
      ->check(CLI::IsMember({"exact", "access"}));
  dedupe
      ->add_option("--keep", a.dedupe.keep,
                   "which row of each group survives, in identifier order: first (the default) or last")
      ->option_text("first|last")
      ->check(CLI::IsMember({"first", "last"}));
  dedupe->add_flag("--json", a.dedupe.json,
                   "end with one JSON object (rows read, duplicates removed, rows kept, rows written, seconds, the "
                   "options used) instead of the sentence");

  // A status is returned when the parse ends the program: after help or version output, or after
  // an error. That status is passed back unchanged, and no command runs.
  if (auto status = shell::parseCommandLine(app, argc, argv, std::cout, std::cerr)) return status;
  // This is reached only after a successful parse with exactly one subcommand. Its name, such as
  // "dedupe", tells the caller which command to run.
  a.command = app.get_subcommands().front()->get_name();
  return std::nullopt;
}

}  // namespace cli
