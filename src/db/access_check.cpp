/*
 * Decides whether Access could be started under Wine, and shows the start-up warning when it
 * cannot. WineAccessProbe::canStart picks the Wine prefix from WINEPREFIX or HOME, searches it
 * with findAccessInWinePrefix, then requires a wine executable on PATH. IsAccessInstalled asks any
 * AccessProbe and turns a false answer or an exception into the one message.
 */
#include "db/access_check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace db {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The sub-folders of `dir` whose lower-cased names begin with `prefix`.
std::vector<fs::path> foldersStartingWith(const fs::path& dir, const std::string& prefix) {
  // Listing errors end the loop quietly, so a missing or unreadable folder gives only the entries
  // found so far. Sorting fixes the order, so "program files" is searched before "program files
  // (x86)".
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeEc;
    // An entry whose type cannot be read counts as not a folder.
    if (it->is_directory(typeEc) && startsWith(lower(it->path().filename().string()), prefix)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool wineOnPath() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    fs::path wine = fs::path(dir) / "wine";
    // Needs an executable named wine. Empty PATH entries are skipped, not taken as the current
    // folder.
    if (::access(wine.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<fs::path> findAccessInWinePrefix(const fs::path& prefix) {
  for (const auto& programFiles : foldersStartingWith(prefix / "drive_c", "program files")) {
    for (const auto& office : foldersStartingWith(programFiles, "microsoft office")) {
      std::error_code ec;
      fs::recursive_directory_iterator it(office, fs::directory_options::skip_permission_denied, ec), end;
      for (; !ec && it != end; it.increment(ec)) {
        // Depth starts at 0 for the Office folder's direct entries; entries at depth 4 or more are
        // neither matched nor entered.
        if (it.depth() >= 4) {
          it.disable_recursion_pending();
          continue;
        }
        std::error_code typeEc;
        if (lower(it->path().filename().string()) == "msaccess.exe" && it->is_regular_file(typeEc)) return it->path();
      }
    }
  }
  return std::nullopt;
}

bool WineAccessProbe::canStart(const std::string& progId) {
  // This probe only answers for the Access class; any other class gives false.
  if (progId != kAccessApplication) return false;
  fs::path prefix;
  // An empty WINEPREFIX or HOME counts as unset.
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) {
    prefix = p;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    prefix = fs::path(home) / ".wine";
  } else {
    return false;
  }
  // Both must hold: an MSACCESS.EXE in the prefix and wine on the PATH.
  return findAccessInWinePrefix(prefix).has_value() && wineOnPath();
}

void IsAccessInstalled(AccessProbe& probe, shell::Messages& messages) {
  bool started = false;
  try {
    started = probe.canStart(kAccessApplication);
  } catch (...) {
    started = false;  // a failure is an answer: Access cannot be started
  }
  if (!started) messages.show(kAccessNotInstalled, shell::kPlain, "");
}

}  // namespace db
