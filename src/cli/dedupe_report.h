// The file of quorvane-cli dedupe --report: every group of duplicates, with the values of its
// comparison fields (those of the row that survives), the identifier of that row and the
// identifiers of the rows that go. Its extension picks the form:
//   .csv   a header line (the fields, "kept", "removed"), then one line a group; the removed
//          identifiers are separated by spaces
//   .json  one object: the run's table, fields, identifier, options, and "groups", an array
//          of {"key": [...], "kept": N, "removed": [N, ...]}, one group a line
// Groups are written as they are handed over; nothing of the file is held in memory.
#pragma once
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "ado/variant.h"

namespace cli {

// True for a name ending in .csv or .json (any case).
bool isReportName(const std::string& path);

class ReportFile {
 public:
  // What the JSON form says of the run besides its groups.
  struct Header {
    std::string table;
    std::vector<std::string> fields;
    std::string match;
    std::string keep;
    bool dryRun = false;
  };

  // Creates (or replaces) the file. Raises std::runtime_error naming it when it cannot.
  ReportFile(const std::string& path, Header header);
  // The identifier the walk was ordered by (empty: the run's own counter); before any group.
  void begin(const std::string& identifier);
  void group(const std::vector<ado::Variant>& key, int64_t kept, std::span<const int64_t> removed);
  // Ends and closes the file. Raises std::runtime_error when it could not be written whole.
  void finish();

 private:
  std::string path_;
  Header header_;
  bool json_;
  bool first_ = true;
  std::ofstream out_;
};

}  // namespace cli
