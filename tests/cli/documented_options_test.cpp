// The commands and options of both programs as README.md lists them, as --help lists them,
// and as the manual pages the build made (help2man, from --help) list them: all must agree,
// so that none of them promises an option the programs do not take, or leaves one out.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/oracle.h"

namespace {

namespace fs = std::filesystem;

// Command name ("" for the program's own options) to the options documented for it, without
// -h and --help, which every command takes.
using OptionMap = std::map<std::string, std::set<std::string>>;

const std::set<std::string> kHelpFlags = {"-h", "--help"};

std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The option names in a piece of text: "--key", "-h".
std::set<std::string> optionsIn(const std::string& text) {
  static const std::regex option(R"((?:^|[\s\[|,(])(--?[A-Za-z][A-Za-z0-9-]*))");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

void addOptions(OptionMap& map, const std::string& command, const std::string& text) {
  auto& into = map[command];
  for (const auto& o : optionsIn(text)) {
    if (command.empty() || !kHelpFlags.contains(o)) into.insert(o);
  }
}

// From a help text: "Options:" (the program's own) and "Options of COMMAND:" sections, whose
// entries start with a dash at column 2; the option tag ends where two spaces begin.
OptionMap fromHelp(const std::string& help, const std::string& ownSection = "") {
  OptionMap out;
  std::optional<std::string> section;
  for (const auto& line : linesOf(help)) {
    if (line == "Options:") {
      section = ownSection;
    } else if (line.starts_with("Options of ") && line.ends_with(":")) {
      section = line.substr(11, line.size() - 12);
    } else if (!line.empty() && line[0] != ' ') {
      section.reset();
    } else if (section && line.starts_with("  -")) {
      addOptions(out, *section, line.substr(2, line.find("  ", 2) - 2));
    }
  }
  return out;
}

// The command names of the top-level help's "Commands:" section.
std::set<std::string> commandsInHelp(const std::string& help) {
  std::set<std::string> out;
  bool in = false;
  for (const auto& line : linesOf(help)) {
    if (line == "Commands:") {
      in = true;
    } else if (!line.empty() && line[0] != ' ') {
      in = false;
    } else if (in && line.size() > 2 && line[2] != ' ') {
      out.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return out;
}

// From a manual page in roff: the tags (.TP) of the OPTIONS section and of its "Options of
// COMMAND:" subsections.
OptionMap fromManual(const std::string& roff) {
  std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  OptionMap out;
  std::optional<std::string> section;
  bool tag = false;
  for (const auto& line : linesOf(text)) {
    if (line.starts_with(".SH")) {
      section = line == ".SH OPTIONS" ? std::optional<std::string>("") : std::nullopt;
    } else if (line.starts_with(".SS")) {
      static const std::regex sub(R"re(\.SS "Options of (\S+):")re");
      std::smatch m;
      section = section && std::regex_match(line, m, sub) ? std::optional<std::string>(m[1]) : std::nullopt;
    } else if (line == ".TP") {
      tag = true;
      continue;
    } else if (tag && section) {
      addOptions(out, *section, line);
    }
    tag = false;
  }
  return out;
}

// From README.md: the indented (code) lines that run `program`; the word after the program
// is the command, unless it is an option (the program's own) or COMMAND (all commands). An
// indented line that starts with "[" continues the line above.
OptionMap fromReadme(const std::string& readme, const std::string& program, std::set<std::string>* commands) {
  OptionMap out;
  const std::regex run("^ {4,}(?:\\S*/)?" + program + "(?: (.*))?$");
  const std::regex continued("^ {4,}(\\[.*)$");
  std::optional<std::string> last;
  for (const auto& line : linesOf(readme)) {
    std::smatch m;
    if (last && std::regex_match(line, m, continued)) {
      addOptions(out, *last, m[1]);
      continue;
    }
    last.reset();
    if (!std::regex_match(line, m, run)) continue;
    std::string rest = m[1];
    std::string first = rest.substr(0, rest.find(' '));
    if (first.empty() || first[0] == '-' || first[0] == '[') {
      last = "";
      addOptions(out, "", rest);
    } else if (first != "COMMAND") {
      if (commands) commands->insert(first);
      last = first;
      addOptions(out, first, rest.substr(first.size()));
    }
  }
  return out;
}

std::string helpOf(const std::string& program, const std::string& args = "") {
  auto r = testsupport::runCommand(testsupport::shellQuote(program) + " " + args + " --help");
  EXPECT_EQ(r.exitCode, 0) << program << " " << args;
  return r.output;
}

std::string show(const OptionMap& map) {
  std::string out;
  for (const auto& [command, options] : map) {
    if (options.empty()) continue;
    out +=  (command.empty() ? "(own)" : command) + ":";
    for (const auto& o : options) out += " " + o;
    out += "\n";
  }
  return out;
}

const std::string kReadme = readFile(fs::path(QUORVANE_SOURCE_DIR) / "README.md");

TEST(DocumentedOptions, TheCommandLineToolsReadmeHelpAndManualPageAgree) {
  const std::string cli = testsupport::quorvaneCli();
  const std::string help = helpOf(cli);
  const OptionMap inHelp = fromHelp(help);

  std::set<std::string> readmeCommands;
  EXPECT_EQ(show(fromReadme(kReadme, "quorvane-cli", &readmeCommands)), show(inHelp)) << "README.md against --help";
  EXPECT_EQ(readmeCommands, commandsInHelp(help));
  EXPECT_EQ(inHelp.at(""), (std::set<std::string>{"-h", "--help", "--version"}));

  const fs::path manual = QUORVANE_BINARY_DIR "/man/quorvane-cli.1";
  ASSERT_TRUE(fs::exists(manual)) << "the build makes " << manual;
  EXPECT_EQ(show(fromManual(readFile(manual))), show(inHelp)) << "the manual page against --help";

  // Each command's own help lists what the overview lists for it.
  for (const auto& command : commandsInHelp(help)) {
    OptionMap own = fromHelp(helpOf(cli, command), command);
    OptionMap expected;
    if (inHelp.contains(command)) expected[command] = inHelp.at(command);
    EXPECT_EQ(show(own), show(expected)) << command << " --help";
  }
}

// dedupe's help shows an example of each of its options (the password aside, which an
// example cannot show well), and so does README.md.
TEST(DocumentedOptions, EveryDedupeOptionHasAnExample) {
  const std::string help = helpOf(testsupport::quorvaneCli(), "dedupe");
  std::set<std::string> inHelpExamples, inReadmeExamples;
  auto collect = [](const std::string& text, const std::string& prefix, std::set<std::string>& into) {
    for (const auto& line : linesOf(text)) {
      auto at = line.find(prefix);
      if (at != std::string::npos && line.find_first_not_of(' ') == at) {
        for (const auto& o : optionsIn(line.substr(at))) into.insert(o);
      }
    }
  };
  collect(help, "$ quorvane-cli dedupe ", inHelpExamples);
  collect(kReadme, "quorvane-cli dedupe shop.mdb ", inReadmeExamples);
  const OptionMap overview = fromHelp(helpOf(testsupport::quorvaneCli()));
  for (const auto& option : overview.at("dedupe")) {
    if (option == "--password") continue;
    EXPECT_TRUE(inHelpExamples.contains(option)) << option << " has no example in dedupe --help";
    EXPECT_TRUE(inReadmeExamples.contains(option)) << option << " has no example in README.md";
  }
}

TEST(DocumentedOptions, TheWizardsReadmeHelpAndManualPageAgree) {
  const std::string program = QUORVANE_BINARY_DIR "/src/app/quorvane";
  if (!fs::exists(program)) GTEST_SKIP() << "the wizard is not built (QUORVANE_GUI=OFF)";
  const OptionMap inHelp = fromHelp(helpOf(program));
  EXPECT_EQ(inHelp.at(""), (std::set<std::string>{"-h", "--help", "--version"}));
  EXPECT_EQ(show(fromReadme(kReadme, "quorvane", nullptr)), show(inHelp)) << "README.md against --help";
  EXPECT_EQ(show(fromManual(readFile(QUORVANE_BINARY_DIR "/man/quorvane.1"))), show(inHelp))
      << "the manual page against --help";
}

}  // namespace
