/*
 * Shows a message in a modal Qt message box, first turning carriage returns into line feeds, with
 * a warning icon only for the exclamation style.
 */
#include "shell/box_messages.h"

#include <QApplication>
#include <QMessageBox>

namespace shell {

QString messageBoxText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // A line feed right after the return is skipped, so "\r\n" gives one break, not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  return QString::fromStdString(out);
}

void BoxMessages::show(const std::string& text, int style, const std::string& title) {
  QMessageBox box(style == kExclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromStdString(title.empty() ? std::string(kAppTitle) : title), messageBoxText(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace shell
