// The per-user settings store: organisation "Tarnwick", application "Quorvane", keys
// "Database", "Password" and "ShowAgain", each one string. Every write goes to the file at
// once. The file holds the password in plain text, so it is kept readable and writable by
// its owner only (0600) from the moment it is created.
#pragma once
#include <QSettings>
#include <QString>
#include <memory>
#include <string>

namespace shell {

inline constexpr const char* kSettingsOrganisation = "Tarnwick";
inline constexpr const char* kSettingsApplication = "Quorvane";

class Settings {
 public:
  Settings();
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // The stored string, or `fallback` when the key does not exist.
  std::string GetSetting(const std::string& key, const std::string& fallback) const;
  // Creates or overwrites the key and writes the file now.
  void SaveSetting(const std::string& key, const std::string& value);
  QString fileName() const;

 private:
  std::unique_ptr<QSettings> store_;
};

}  // namespace shell
