/*
 * Finds the fixtures and tools folders, both under a "shared" folder beside the source tree, and
 * lists the Access databases among the fixtures. When a folder is missing, fixturesDir and
 * toolsDir give nothing and fixture gives an empty path, so tests can skip instead of failing.
 */
#include "support/fixtures.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace testsupport {

static fs::path sharedDir() { return fs::path(QUORVANE_SOURCE_DIR).parent_path() / "shared"; }

std::optional<fs::path> fixturesDir() {
  fs::path dir = sharedDir() / "fixtures";
  std::error_code ec;
  // The error_code form makes a missing or unreadable folder count as absent instead of throwing.
  if (fs::is_directory(dir, ec)) return dir;
  return std::nullopt;
}

fs::path fixture(const std::string& relative) {
  auto dir = fixturesDir();
  return dir ? *dir / relative : fs::path();
}

std::vector<std::string> allFixtureDatabases() {
  std::vector<std::string> out;
  auto dir = fixturesDir();
  if (!dir) return out;
  for (const auto& entry : fs::recursive_directory_iterator(*dir)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension().string();
    if (ext == ".mdb" || ext == ".accdb") out.push_back(fs::relative(entry.path(), *dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// rfind from position 0 is a prefix test.
bool officeEncryptedFixture(const std::string& relative) { return relative.rfind("password/office-", 0) == 0; }

std::string fixturePassword(const std::string& relative) {
  return relative == "password/V2000_with-password.mdb" || officeEncryptedFixture(relative) ? "password" : "";
}

std::optional<fs::path> toolsDir() {
  fs::path dir = sharedDir() / "tools";
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;
  return std::nullopt;
}

}  // namespace testsupport
