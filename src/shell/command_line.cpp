#include "shell/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <vector>

#include "quorvane/version.h"

namespace shell {

namespace {

constexpr size_t kWidth = 79;      // help2man and terminals read lines up to 80 columns
constexpr size_t kTagColumn = 24;  // where descriptions start; help2man wants 20 or more

// `text` broken into lines of at most kWidth columns, the first starting at `firstColumn`,
// the others indented to `indent`. Words longer than a line stay whole.
std::string wrap(const std::string& text, size_t firstColumn, size_t indent) {
  std::istringstream words(text);
  std::string word, out;
  size_t column = firstColumn;
  bool lineEmpty = true;
  while (words >> word) {
    if (!lineEmpty && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
  }
  return out + "\n";
}

// One entry of a two-column list: the tag at column 2, its description at kTagColumn (on the
// next line when the tag is too wide).
std::string entry(const std::string& tag, const std::string& description) {
  std::string out = "  " + tag;
  if (description.empty()) return out + "\n";
  if (out.size() + 2 > kTagColumn) {
    out += "\n" + std::string(kTagColumn, ' ');
  } else {
    out += std::string(kTagColumn - out.size(), ' ');
  }
  return out + wrap(description, kTagColumn, kTagColumn);
}

bool takesValue(const CLI::Option* o) { return o->get_type_size() != 0; }

// "-h, --help", "--password P", or a positional's name ("STATEMENT..." when it repeats).
std::string optionTag(const CLI::Option* o) {
  if (o->get_positional() && !o->nonpositional()) {
    return o->get_name() + (o->get_items_expected_max() > 1 ? "..." : "");
  }
  std::string tag;
  for (const auto& s : o->get_snames()) tag += (tag.empty() ? "-" : ", -") + s;
  for (const auto& l : o->get_lnames()) tag += (tag.empty() ? "--" : ", --") + l;
  if (takesValue(o)) tag += " " + o->get_option_text();
  return tag;
}

std::vector<const CLI::Option*> positionals(const CLI::App* app) {
  return app->get_options([](const CLI::Option* o) { return o->get_positional() && !o->nonpositional(); });
}

std::vector<const CLI::Option*> namedOptions(const CLI::App* app) {
  return app->get_options([](const CLI::Option* o) { return o->nonpositional(); });
}

const CLI::App* rootOf(const CLI::App* app) {
  while (app->get_parent() != nullptr) app = app->get_parent();
  return app;
}

// "dedupe FILE --table T --key F1,F2,...": the name, the positionals and the options that
// must be given.
std::string synopsis(const CLI::App* app) {
  std::string out = app->get_name();
  for (const auto* p : positionals(app)) out += " " + optionTag(p);
  for (const auto* o : namedOptions(app)) {
    if (o->get_required()) out += " " + optionTag(o);
  }
  return out;
}

// The description's paragraphs, each wrapped from column 0, as sentences (a command's
// description starts in lower case, to read well in the list of commands).
std::string paragraphs(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    out += wrap(line, 0, 0);
  }
  return out;
}

std::string optionList(const std::vector<const CLI::Option*>& options) {
  std::string out;
  for (const auto* o : options) out += entry(optionTag(o), o->get_description());
  return out;
}

// A command's examples, as its footer holds them: what an example does indented by two, the
// command line ("$ ...") by four, which help2man sets apart as an example.
std::string examples(const CLI::App* app) {
  std::string out;
  std::istringstream in(app->get_footer());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out += (line.starts_with("$ ") ? "    " : "  ") + line + "\n";
  }
  return out;
}

class HelpLayout : public CLI::FormatterBase {
 public:
  explicit HelpLayout(std::vector<HelpSection> sections) : sections_(std::move(sections)) {}

  std::string make_help(const CLI::App* app, std::string path, CLI::AppFormatMode) const override {
    (void)path;  // a command's usage names the program and the command itself
    if (app->get_parent() == nullptr) return programHelp(app);
    return commandHelp(app);
  }

 private:
  std::string sections() const {
    std::string out;
    for (const auto& section : sections_) {
      out += "\n" + section.heading + ":\n";
      std::istringstream in(section.entries);
      std::string line;
      while (std::getline(in, line)) {
        auto gap = line.find("  ");
        out += entry(line.substr(0, gap), gap == std::string::npos ? "" : line.substr(gap + 2));
      }
    }
    return out;
  }

  // The sections follow the description and the list of commands, so that help2man keeps
  // them ahead of the options; the options and examples of every command come last.
  std::string programHelp(const CLI::App* app) const {
    auto commands = app->get_subcommands([](const CLI::App*) { return true; });
    std::string out = "Usage: " + app->get_name() + (commands.empty() ? " [OPTIONS]\n" : " COMMAND [OPTIONS] ARGUMENTS\n");
    out += paragraphs(app->get_description());
    if (!commands.empty()) {
      out += "\nCommands:\n";
      for (const auto* c : commands) out += entry(synopsis(c), c->get_description());
    }
    out += sections();
    out += "\nOptions:\n" + optionList(namedOptions(app));
    for (const auto* c : commands) {
      auto own = namedOptions(c);
      std::erase_if(own, [&](const CLI::Option* o) { return o == c->get_help_ptr(); });
      if (!own.empty()) out += "\nOptions of " + c->get_name() + ":\n" + optionList(own);
    }
    if (!commands.empty()) {
      out += "\nExamples:\n";
      for (const auto* c : commands) out += examples(c);
    }
    return out;
  }

  std::string commandHelp(const CLI::App* app) const {
    std::string out = "Usage: " + rootOf(app)->get_name() + " " + synopsis(app) + " [OPTIONS]\n";
    out += paragraphs(app->get_description());
    if (auto p = positionals(app); !p.empty()) out += "\nArguments:\n" + optionList(p);
    out += "\nOptions:\n" + optionList(namedOptions(app));
    if (!app->get_footer().empty()) out += "\nExamples:\n" + examples(app);
    return out + sections();
  }

  std::vector<HelpSection> sections_;
};

// The innermost command the parser had reached, and its full name ("quorvane-cli dedupe").
std::pair<const CLI::App*, std::string> reached(const CLI::App& app) {
  const CLI::App* at = &app;
  std::string path = app.get_name();
  while (!at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    path += " " + at->get_name();
  }
  return {at, path};
}

// The first argument that is not an option: the command a user meant to give.
std::string firstWord(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') return argv[i];
  }
  return {};
}

}  // namespace

const char* versionNumber() { return quorvane::kVersion; }

void setUpCommandLine(CLI::App& app, std::vector<HelpSection> sections) {
  app.formatter(std::make_shared<HelpLayout>(std::move(sections)));
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", app.get_name() + " " + versionNumber(), "print the version number and exit");
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitDone;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return kExitDone;
  } catch (const CLI::ParseError& e) {
    auto [at, path] = reached(app);
    std::string message = e.what();
    auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    if (at == &app && !commands.empty()) {
      std::string word = firstWord(argc, argv);
      bool known = std::any_of(commands.begin(), commands.end(), [&](const CLI::App* c) { return c->get_name() == word; });
      if (word.empty()) {
        message = "no command given";
      } else if (!known) {
        message = "unknown command '" + word + "'";
      }
    }
    // An argument the parser could not place says more than what it then found missing
    // ("create -new.accdb": the file name was taken for an option).
    if (auto left = at->remaining(); !left.empty() && dynamic_cast<const CLI::RequiredError*>(&e)) {
      message = "the following argument was not expected: " + left.front();
    }
    // CLI11's sentences start in upper case; after "program: " they read better without,
    // unless the first word is a name in capitals (FILE).
    if (message.size() > 1 && std::islower(static_cast<unsigned char>(message[1])))
      message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    err << path << ": " << message << "\nRun '" << path << " --help' to see what it takes.\n";
    return kExitUsage;
  }
}

}  // namespace shell
