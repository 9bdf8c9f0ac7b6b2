// The independent readers of ../shared/tools (mdbtools and mdb-reader), run as programs,
// and their comparison tool. Each returns nothing when the reader is not installed, so a
// test can skip, saying so.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output
};

// Runs a shell command line, capturing standard output (standard error is discarded).
CommandResult runCommand(const std::string& commandLine);

// A canonical dump (compat form) by mdbtools / by mdb-reader, of every user table or of the
// one named; nothing when unavailable.
std::optional<CommandResult> mdbtoolsDump(const std::filesystem::path& db, const std::string& table = "");
std::optional<CommandResult> mdbReaderDump(const std::filesystem::path& db, const std::string& password = "",
                                           bool compat = true, const std::string& table = "");

// compare.mjs on two dumps: its last line ("same", or "differ: ..."), or nothing without node.
std::optional<std::string> compareDumps(const std::string& a, const std::string& b);

// Quotes a path or word for the shell.
std::string shellQuote(const std::string& s);

// The quorvane-cli under test: $QUORVANE_CLI (ctest sets it), else the build's.
std::string quorvaneCli();

}  // namespace testsupport
