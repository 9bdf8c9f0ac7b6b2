// Message boxes, as a port: the wizard shows them with QMessageBox, the command-line tool
// writes them to standard error, tests record them. show() returns once the user has
// dismissed the box (boxes are modal).
#pragma once
#include <string>
#include <vector>

namespace shell {

// The product display name: the caption of every window and the title of every message box
// that passes no title of its own.
inline constexpr const char* kAppTitle = "Quorvane";

// Message-box styles as the wizard uses them: OK only, with no icon or with the exclamation.
enum MessageStyle : int { kPlain = 0, kExclamation = 48 };

class Messages {
 public:
  virtual ~Messages() = default;
  // An empty title means the application title.
  virtual void show(const std::string& text, int style, const std::string& title) = 0;
  void show(const std::string& text) { show(text, kPlain, ""); }
};

struct ShownMessage {
  std::string text;
  int style = kPlain;
  std::string title;  // as passed: empty for the application title
};

// Keeps every message instead of showing it.
class RecordingMessages : public Messages {
 public:
  using Messages::show;
  void show(const std::string& text, int style, const std::string& title) override {
    shown.push_back({text, style, title});
  }
  std::vector<ShownMessage> shown;
};

}  // namespace shell
