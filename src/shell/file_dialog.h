// The open-file dialog of the database page, as a port: the platform's dialog, or a
// scripted answer in tests. The request keeps the dialog's settings as the page makes
// them: a filter of "description|pattern|" pairs, flags as the Windows dialog takes them.
#pragma once
#include <QStringList>
#include <string>

namespace shell {

struct OpenFileRequest {
  std::string fileName;
  long flags = 0;
  std::string title;
  std::string filter;
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Shows the dialog and waits; the chosen file's full path, or empty when cancelled.
  virtual std::string open(const OpenFileRequest& request) = 0;
};

// The filter as QFileDialog takes it: "All Microsoft Databases (*.mdb,*.accdb)|*.*db|" gives
// "All Microsoft Databases (*.mdb,*.accdb) (*.*db)".
QStringList nameFilters(const std::string& filter);

class QtFileDialog : public FileDialog {
 public:
  std::string open(const OpenFileRequest& request) override;
};

}  // namespace shell
