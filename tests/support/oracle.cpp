/*
 * Runs the outside readers and the comparison script as shell command lines through popen,
 * single-quoting every path and word. Each wrapper first checks that the tools folder and the
 * programs it needs exist and gives nothing otherwise, so a test can skip; compareDumps writes
 * both dumps to files in a temporary folder and keeps only the script's last output line.
 */
#include "support/oracle.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace testsupport {

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

CommandResult runCommand(const std::string& commandLine) {
  CommandResult r;
  std::string full = commandLine + " 2>/dev/null";
  FILE* pipe = popen(full.c_str(), "r");
  // If popen fails the result keeps exit code -1 and no output.
  if (!pipe) return r;
  std::array<char, 65536> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
  int status = pclose(pipe);
  // A command ended by a signal also gives -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string quorvaneCli() {
  if (const char* env = std::getenv("QUORVANE_CLI")) return env;
  return std::string(QUORVANE_BINARY_DIR) + "/src/cli/quorvane-cli";
}

static bool haveCommand(const std::string& name) {
  // command -v succeeds only when the name is found, and its printed path is discarded, so exactly
  // "yes\n" means present.
  return runCommand("command -v " + shellQuote(name) + " >/dev/null && echo yes").output == "yes\n";
}

static fs::path mdbReaderDir() {
  if (const char* env = std::getenv("MDB_READER_DIR")) return env;
  return fs::path(QUORVANE_SOURCE_DIR) / "tools" / "oracle";
}

std::optional<CommandResult> mdbtoolsDump(const fs::path& db, const std::string& table) {
  auto tools = toolsDir();
  if (!tools || !haveCommand("mdb-json") || !haveCommand("node")) return std::nullopt;
  std::string cmd = "bash " + shellQuote((*tools / "dump-mdbtools.sh").string()) + " " + shellQuote(db.string());
  if (!table.empty()) cmd += " --table " + shellQuote(table);
  return runCommand(cmd);
}

std::optional<CommandResult> mdbReaderDump(const fs::path& db, const std::string& password, bool compat,
                                           const std::string& table) {
  auto tools = toolsDir();
  fs::path dir = mdbReaderDir();
  std::error_code ec;
  if (!tools || !haveCommand("node") || !fs::exists(dir / "node_modules" / "mdb-reader", ec)) return std::nullopt;
  // The reader's folder is passed to the script through its environment.
  std::string cmd = "MDB_READER_DIR=" + shellQuote(dir.string()) + " node " +
                    shellQuote((*tools / "dump-mdbreader.mjs").string()) + " " + shellQuote(db.string());
  if (!password.empty()) cmd += " --password " + shellQuote(password);
  if (compat) cmd += " --compat";
  if (!table.empty()) cmd += " --table " + shellQuote(table);
  return runCommand(cmd);
}

std::optional<std::string> compareDumps(const std::string& a, const std::string& b) {
  auto tools = toolsDir();
  if (!tools || !haveCommand("node")) return std::nullopt;
  TempDir tmp;
  std::ofstream(tmp.path() / "a.json", std::ios::binary) << a;
  std::ofstream(tmp.path() / "b.json", std::ios::binary) << b;
  auto r = runCommand("node " + shellQuote((*tools / "compare.mjs").string()) + " " +
                      shellQuote((tmp.path() / "a.json").string()) + " " + shellQuote((tmp.path() / "b.json").string()) +
                      " --quiet");
  std::string out = r.output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  auto last = out.rfind('\n');
  return last == std::string::npos ? out : out.substr(last + 1);
}

}  // namespace testsupport
