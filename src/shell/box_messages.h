// Messages shown in modal message boxes: style 0 with no icon, style 48 with the
// exclamation, one OK button, the application title unless a title is given.
#pragma once
#include <QString>
#include <string>

#include "shell/messages.h"

namespace shell {

// The text as a message box shows it: a carriage return with or without a line feed after
// it is one line break, so "\r\r" leaves an empty line.
QString messageBoxText(const std::string& text);

class BoxMessages : public Messages {
 public:
  using Messages::show;
  void show(const std::string& text, int style, const std::string& title) override;
};

}  // namespace shell
