// Where the shared Access fixture files are, and a way to skip when they are absent.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// ../shared/fixtures beside the repository, or nothing when that folder is absent.
std::optional<std::filesystem::path> fixturesDir();

// The path of one fixture ("V2000/test.mdb"); empty when the folder is absent.
std::filesystem::path fixture(const std::string& relative);

// Every database file under the fixtures folder (relative paths, sorted).
std::vector<std::string> allFixtureDatabases();

// The password a fixture opens with, as the fixtures' README gives it: "password" for the
// Jet file with a database password and the two Office-encrypted files, else "".
std::string fixturePassword(const std::string& relative);
// The fixtures that Office encryption protects (only mdb-reader among the independent
// readers opens them).
bool officeEncryptedFixture(const std::string& relative);

// The tools folder (../shared/tools) and whether the independent readers can run.
std::optional<std::filesystem::path> toolsDir();

}  // namespace testsupport

#define REQUIRE_FIXTURES()                                                        \
  do {                                                                            \
    if (!testsupport::fixturesDir())                                              \
      GTEST_SKIP() << "../shared/fixtures is absent; skipping fixture test";      \
  } while (0)
