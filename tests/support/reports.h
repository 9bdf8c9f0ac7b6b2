// Reading the error reports a handler showed, and making chosen statements of a handler
// fail (through the trap's fault injector) to see that they are reported and skipped.
#pragma once
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ado/error.h"
#include "shell/messages.h"
#include "shell/trap.h"

namespace testsupport {

struct Report {
  std::string procedure;  // "Form3.PushButton5_Click"
  int label = 0;
  bool operator==(const Report& o) const { return procedure == o.procedure && label == o.label; }
};

// The standard-form reports among the messages, in order (style 48, "Application Error").
inline std::vector<Report> reportsIn(const std::vector<shell::ShownMessage>& shown) {
  static const std::regex line("in Vellmark11/7/2013\\.(\\S+) at line (\\d+)\r\r");
  std::vector<Report> out;
  for (const auto& m : shown) {
    std::smatch match;
    if (m.style == shell::kExclamation && m.title == "Application Error" && std::regex_search(m.text, match, line))
      out.push_back({match[1].str(), std::stoi(match[2].str())});
  }
  return out;
}

// The texts of the messages that are not error reports.
inline std::vector<std::string> plainMessages(const std::vector<shell::ShownMessage>& shown) {
  std::vector<std::string> out;
  for (const auto& m : shown)
    if (m.style == shell::kPlain) out.push_back(m.text);
  return out;
}

inline constexpr int32_t kInjectedNumber = -2147467259;

// While it lives, the statements of `procedure` with the given labels fail with an
// ado::Error "Injected failure at <label>": each label the first time it is reached
// (Once), or every time (Always).
class FaultAt {
 public:
  enum Mode { Once, Always };
  FaultAt(std::string procedure, std::set<int> labels, Mode mode = Once) {
    shell::Trap::setFaultInjector([procedure, labels, mode, done = std::set<int>()](const std::string& p, int label) mutable {
      if (p != procedure || !labels.count(label) || (mode == Once && done.count(label))) return;
      done.insert(label);
      throw ado::Error(kInjectedNumber, "Injected failure at " + std::to_string(label));
    });
  }
  ~FaultAt() { shell::Trap::setFaultInjector({}); }
  FaultAt(const FaultAt&) = delete;
  FaultAt& operator=(const FaultAt&) = delete;
};

}  // namespace testsupport
