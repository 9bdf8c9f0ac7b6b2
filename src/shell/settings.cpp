#include "shell/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shell {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Readable and writable by the owner, and by nobody else.
bool ownerOnly(const QString& path) {
  const QFileDevice::Permissions p = QFile::permissions(path);
  return (p & kOthers) == 0 && (p & kOwnerOnly) == kOwnerOnly;
}

// Creates the file empty and owner-only before anything is written into it; the store
// then replaces it keeping those permissions.
void prepareOwnerOnly(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  QFile::setPermissions(path, kOwnerOnly);
}
}  // namespace

Settings::Settings()
    : store_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                                         kSettingsApplication)) {}

Settings::~Settings() = default;

std::string Settings::GetSetting(const std::string& key, const std::string& fallback) const {
  store_->sync();  // another copy of the program may have written meanwhile
  const QString k = QString::fromStdString(key);
  if (!store_->contains(k)) return fallback;
  return store_->value(k).toString().toStdString();
}

void Settings::SaveSetting(const std::string& key, const std::string& value) {
  const QString path = store_->fileName();
  if (!QFileInfo::exists(path) || !ownerOnly(path)) prepareOwnerOnly(path);
  store_->setValue(QString::fromStdString(key), QString::fromStdString(value));
  store_->sync();
  if (!ownerOnly(path)) QFile::setPermissions(path, kOwnerOnly);
}

QString Settings::fileName() const { return store_->fileName(); }

}  // namespace shell
