// What the engine tests share: a database made by our own writer from statements, a
// RunView that records what the run did to its window, and a way to read a table back.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ado/recordset.h"
#include "engine/duplicate_removal.h"
#include "shell/messages.h"

namespace enginetest {

// A new database at path (.mdb or .accdb) holding what the statements make.
void makeDatabase(const std::filesystem::path& path, const std::vector<std::string>& statements);

class RecordingView : public engine::RunView {
 public:
  void setCaption(const std::string& caption) override { captions.push_back(caption); }
  void setPointer(int pointer) override { pointers.push_back(pointer); }
  void setProgressMaximum(long maximum) override { progressMaximum = maximum; }
  void setProgressValue(long value) override {
    progressValue = value;
    ++progressUpdates;
  }
  void showRecordset(std::shared_ptr<ado::Recordset> rs) override { grid = std::move(rs); }
  int windowState() const override { return state; }
  void setWindowState(int s) override { state = s; }
  shell::Messages& messages() override { return recorded; }
  void yield() override {
    ++yields;
    if (onYield) onYield();
  }
  bool closed() const override { return windowClosed; }

  std::vector<std::string> captions;
  std::vector<int> pointers;
  long progressMaximum = -1;
  long progressValue = -1;
  long progressUpdates = 0;
  long yields = 0;
  int state = engine::kWindowNormal;
  std::shared_ptr<ado::Recordset> grid;
  shell::RecordingMessages recorded;
  std::function<void()> onYield;
  bool windowClosed = false;
};

// The inputs the wizard would pass for this database, table, comparison fields and name;
// the table's fields are read from the database, the listed tables are its user tables.
struct Job {
  std::filesystem::path file;
  std::string table;
  std::vector<std::string> keys;
  std::string newName;
  std::vector<std::string> listed;  // filled by prepare()
  std::vector<std::string> log;     // statements the run sent and cursor settings it made
  engine::RunInputs inputs;
};
void prepare(Job& job);

// The rows of a table (every field as text, Null as "<null>"), in table order.
std::vector<std::vector<std::string>> readRows(const std::filesystem::path& file, const std::string& table);
// The field names of a table.
std::vector<std::string> readFields(const std::filesystem::path& file, const std::string& table);

// Our canonical dump in the form the independent readers' dumps are compared with.
std::string compatDump(const std::filesystem::path& file);

// The integrity check's findings for the file.
std::vector<std::string> checkFindings(const std::filesystem::path& file);

}  // namespace enginetest
