// quorvane-cli: the command-line face of the engine.
//   tables FILE [--password P]                 the tables schema rowset, as JSON lines
//   dump FILE [--password P] [--compat] [--table T] [--sort] [--system]
//                                              the canonical dump of the user tables
// Exit status: 0 everything read; 2 some value or table could not be read; 1 the file
// could not be opened (a wrong password included) or the command line is wrong.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "cli/canon_dump.h"
#include "cli/canon_values.h"
#include "jet/format/text.h"
#include "jet/store/database.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvane-cli COMMAND FILE [options]\n"
    "\n"
    "Commands:\n"
    "  tables FILE [--password P]   list every table with its type (one JSON object a line)\n"
    "  dump FILE [--password P] [--compat] [--table T] [--sort] [--system]\n"
    "                               print the user tables in the canonical JSON form\n"
    "\n"
    "Options:\n"
    "  --password P   the database password (Jet .mdb files)\n"
    "  --compat       apply the lossy rules that make the dump comparable with mdbtools\n"
    "  --table T      dump only table T\n"
    "  --sort         sort the row lines of each table\n"
    "  --system       include the system tables\n"
    "  --help         show this text\n"
    "\n"
    "Exit status: 0 all read, 2 some value or table unreadable, 1 the file cannot be opened.\n";

struct Args {
  std::string command;
  std::string file;
  std::string password;
  bool compat = false;
  bool sort = false;
  bool system = false;
  std::optional<std::string> table;
};

[[noreturn]] void usageError(const std::string& message) {
  std::cerr << "quorvane-cli: " << message << "\n" << kUsage;
  std::exit(1);
}

Args parseArgs(int argc, char** argv) {
  Args a;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) {
      if (i + 1 >= argc) usageError(std::string(name) + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--password") {
      a.password = value("--password");
    } else if (arg == "--table") {
      a.table = value("--table");
    } else if (arg == "--compat") {
      a.compat = true;
    } else if (arg == "--sort") {
      a.sort = true;
    } else if (arg == "--system") {
      a.system = true;
    } else if (arg.rfind("--", 0) == 0) {
      usageError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) usageError("expected a command and a file");
  a.command = positional[0];
  a.file = positional[1];
  return a;
}

std::string providerFor(const std::string& path) {
  std::string tail = path.size() >= 6 ? path.substr(path.size() - 6) : path;
  for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".accdb" ? "Microsoft.ACE.OLEDB.12.0" : "Microsoft.Jet.OLEDB.4.0";
}

int runTables(const Args& a) {
  ado::Connection connection;
  connection.open("Provider=" + providerFor(a.file) + ";Data Source=" + a.file +
                  ";Jet OLEDB:Database Password=" + a.password);
  auto rs = connection.openSchema(ado::adSchemaTables);
  while (!rs->eof()) {
    auto name = std::get<std::u16string>(rs->field("TABLE_NAME").value());
    auto type = std::get<std::u16string>(rs->field("TABLE_TYPE").value());
    std::cout << "{\"name\":" << canon::jsonString(std::u16string_view(name))
              << ",\"type\":" << canon::jsonString(std::u16string_view(type)) << "}\n";
    rs->moveNext();
  }
  return 0;
}

int runDump(const Args& a) {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(a.password);
  auto db = jet::Database::open(a.file, o);
  canon::DumpOptions d;
  d.compat = a.compat;
  d.sortRows = a.sort;
  d.system = a.system;
  if (a.table) d.table = jet::format::fromUtf8(*a.table);
  auto result = canon::writeDump(*db, std::cout, d);
  for (const auto& p : result.problems) std::cerr << "quorvane-cli: " << p << "\n";
  return result.complete ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  Args a = parseArgs(argc, argv);
  try {
    if (a.command == "tables") return runTables(a);
    if (a.command == "dump") return runDump(a);
    usageError("unknown command '" + a.command + "'");
  } catch (const ado::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " (error " << e.number() << ")\n";
    return 1;
  } catch (const jet::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " (error " << e.number() << ")\n";
    return 1;
  }
}
