/*
 * Turns the page's "description|pattern|" filter into Qt name filters and runs a modal QFileDialog
 * for one existing file, returning its full path, or an empty string when the user cancels.
 */
#include "shell/file_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace shell {

QStringList nameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList out;
  // Steps through description/pattern pairs, and a leftover odd piece is dropped. Example:
  // "A|*.mdb;*.accdb|" splits into "A", "*.mdb;*.accdb" and "", and gives "A (*.mdb *.accdb)",
  // since Qt separates patterns with spaces.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return out;
}

std::string QtFileDialog::open(const OpenFileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The descriptions already name their patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilters(nameFilters(request.filter));
  if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace shell
