// quorvane-cli dedupe FILE --table T --key F1,F2,... [--into NEW] [--password P] [options]:
// the duplicate-removal run of the wizard's "Start Creating", without windows. Error reports
// and messages go to standard error, with a progress bar there when it is a terminal; the
// last line on standard output gives the rows read, duplicates removed, rows written and
// seconds. The options beyond the wizard's run are in dedupe_options.cpp.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "cli/commands.h"
#include "db/connection_string.h"
#include "db/table_names.h"
#include "db/values.h"
#include "engine/duplicate_removal.h"

namespace cli {

namespace {

// Message boxes as lines on standard error; the report's bare carriage returns become line
// breaks.
class StderrMessages : public shell::Messages {
 public:
  using shell::Messages::show;
  void show(const std::string& text, int /*style*/, const std::string& title) override {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += '\n';
      } else {
        out += text[i];
      }
    }
    clearBar();
    std::cerr << (title.empty() ? "" : title + ": ") << out << "\n";
  }
  void clearBar() {
    if (barShown) std::cerr << "\r\033[K";
    barShown = false;
  }
  bool barShown = false;
};

class TerminalRunView : public engine::RunView {
 public:
  explicit TerminalRunView(bool terminal) : terminal_(terminal) {}
  void setCaption(const std::string&) override {}
  void setPointer(int) override {}
  void setProgressMaximum(long maximum) override { maximum_ = maximum; }
  void setProgressValue(long value) override {
    value_ = value;
    if (!terminal_) return;
    if (value == 0) {
      messages_.clearBar();
      return;
    }
    // Redrawn at most ten times a second; the run sets the value once per row.
    if ((value & 1023) != 0 && value != maximum_) return;
    auto now = std::chrono::steady_clock::now();
    if (value != maximum_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    draw();
  }
  void showRecordset(std::shared_ptr<ado::Recordset> rs) override { result_ = std::move(rs); }
  int windowState() const override { return engine::kWindowNormal; }
  void setWindowState(int) override {}
  shell::Messages& messages() override { return messages_; }
  void yield() override {}

 private:
  void draw() {
    constexpr int kWidth = 40;
    long max = maximum_ > 0 ? maximum_ : 1;
    int filled = static_cast<int>(static_cast<double>(value_) / static_cast<double>(max) * kWidth);
    std::string bar(static_cast<size_t>(std::clamp(filled, 0, kWidth)), '#');
    bar.resize(kWidth, '.');
    std::cerr << "\r[" << bar << "] " << value_ << " of " << maximum_ << std::flush;
    messages_.barShown = true;
  }

  bool terminal_;
  long maximum_ = 0;
  long value_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
  StderrMessages messages_;
  std::shared_ptr<ado::Recordset> result_;
};

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

}  // namespace

int runDedupe(const Args& a) {
  if (!a.table || a.table->empty()) {
    std::cerr << "quorvane-cli: dedupe needs --table T\n";
    return 1;
  }
  std::vector<std::string> keys = splitList(a.key.value_or(""));
  if (keys.empty()) {
    std::cerr << "quorvane-cli: dedupe needs --key F1,F2,... (the fields that make two rows duplicates)\n";
    return 1;
  }
  const std::string connectionString = db::BuildConnectionString(a.file, a.password);
  TerminalRunView view(isatty(STDERR_FILENO) != 0);

  auto listed = db::GetTableNames(a.file, connectionString, view.messages());
  if (!listed) {
    if (!db::FileExists(a.file)) std::cerr << "quorvane-cli: no such file: " << a.file << "\n";
    return 1;
  }
  if (!db::IsTableListed(*a.table, *listed)) {
    std::cerr << "quorvane-cli: the database has no user table named \"" << *a.table << "\"\n";
    return 1;
  }

  // The chosen table's fields, as the table page reads them.
  std::vector<std::string> fields;
  {
    ado::Connection connection;
    connection.setMode(ado::adModeReadWrite);
    connection.open(connectionString);
    ado::Recordset rs;
    rs.open("SELECT * FROM [" + *a.table + "];", connection, ado::adOpenDynamic, ado::adLockOptimistic);
    for (size_t i = 0; i < rs.fieldCount(); ++i) fields.push_back(rs.field(i).name());
  }
  engine::RunInputs in;
  in.connectionString = [&] { return connectionString; };
  in.chosenTable = *a.table;
  for (size_t i = 0; i < fields.size(); ++i) in.allFieldList += (i ? ", [" : "[") + fields[i] + "]";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!db::IsTableListed(keys[i], fields)) {
      std::cerr << "quorvane-cli: the table \"" << *a.table << "\" has no field named \"" << keys[i] << "\"\n";
      return 1;
    }
    in.keyFieldList += (i ? ", `" : "`") + keys[i] + "`";
  }
  const std::string newName = a.into.value_or(*a.table + "2");
  in.newName = [&] { return newName; };
  in.listedTables = [&] { return *listed; };

  return runDedupeWithOptions(a.dedupe, in, keys, newName, view);
}

}  // namespace cli
