/*
 * Chooses which sample database file to load. A sample that cannot be written is copied into the
 * user's data folder once, and that copy is used from then on.
 */
#include "shell/sample_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/looks.h"

namespace shell {

bool databaseWritable(const QString& path) {
  const QFileInfo file(path);
  return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

QString sampleDatabaseToLoad(const QString& besideProgram, const QString& userDataFolder,
                             const std::function<bool(const QString&)>& writable) {
  // The installed path is kept when it is missing, already writable, or when there is no data
  // folder to copy into.
  if (!QFileInfo::exists(besideProgram) || writable(besideProgram) || userDataFolder.isEmpty()) return besideProgram;
  const QString copy = userDataFolder + QString::fromLatin1(kSampleDatabase);
  // An existing copy is reused as it is, so changes a run made to it are kept.
  if (QFileInfo::exists(copy)) return copy;
  if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(besideProgram, copy)) return besideProgram;
  // The copy keeps the installed file's mode, which may not let its owner write.
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  return copy;
}

}  // namespace shell
