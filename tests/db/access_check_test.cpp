// The Access check: the message and when it shows, and the search of a Wine prefix.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "db/access_check.h"
#include "support/temp_dir.h"

namespace {

// Test double for db::AccessProbe: it records every ProgID it is asked about, then answers yes or
// no or throws, so the test can check that a throwing probe is handled like a plain no.
class Probe : public db::AccessProbe {
 public:
  enum Answer { Yes, No, Fails };
  explicit Probe(Answer a) : answer(a) {}
  bool canStart(const std::string& progId) override {
    // The ProgID is recorded before any throw, so asked holds it in the Fails case too.
    asked.push_back(progId);
    if (answer == Fails) throw std::runtime_error("class not registered");
    return answer == Yes;
  }
  Answer answer;
  std::vector<std::string> asked;
};

TEST(IsAccessInstalled, WarnsOnceWhenAccessCannotBeStarted) {
  // Both a no and a throw must give exactly one plain message, and the probe must have been asked
  // once, for one ProgID only.
  for (auto answer : {Probe::No, Probe::Fails}) {
    Probe probe(answer);
    shell::RecordingMessages messages;
    db::IsAccessInstalled(probe, messages);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Access is not installed on this computer. You need to have it installed to use this software.");
    EXPECT_EQ(messages.shown[0].style, shell::kPlain);
    EXPECT_EQ(messages.shown[0].title, "") << "the application title";
    EXPECT_EQ(probe.asked, std::vector<std::string>{"Access.Application"});
  }
  // A yes answer shows nothing at all.
  Probe yes(Probe::Yes);
  shell::RecordingMessages messages;
  db::IsAccessInstalled(yes, messages);
  EXPECT_TRUE(messages.shown.empty());
}

// Makes any missing parent folders first, because the paths below reach several levels down into a
// prefix that does not exist yet.
void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "MZ";
}

// The checks are cumulative: each file stays in place for the next call, so each later call must
// still skip the earlier decoys.
TEST(WineAccessProbe, FindsMsAccessInAnOfficeFolderOfThePrefix) {
  testsupport::TempDir dir;
  const auto prefix = dir.path() / "wine";
  EXPECT_FALSE(db::findAccessInWinePrefix(prefix)) << "no prefix at all";
  touch(prefix / "drive_c/Program Files/Common Files/MSACCESS.EXE");
  EXPECT_FALSE(db::findAccessInWinePrefix(prefix)) << "only under a Microsoft Office folder";
  // Below the Office folder this file sits five folders deep (root, Office16, deep, er, still),
  // one more than the search accepts; the later msaccess.exe sits only two deep.
  touch(prefix / "drive_c/Program Files (x86)/Microsoft Office/root/Office16/deep/er/still/MSACCESS.EXE");
  EXPECT_FALSE(db::findAccessInWinePrefix(prefix)) << "not deeper than four folders";
  const auto exe = prefix / "drive_c/Program Files (x86)/Microsoft Office/root/Office16/msaccess.exe";
  touch(exe);
  auto found = db::findAccessInWinePrefix(prefix);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, exe) << "names compare without regard to case";
}

TEST(WineAccessProbe, NeedsTheInstallationAndWineToStartIt) {
  testsupport::TempDir dir;
  const auto prefix = dir.path() / "prefix";
  const auto bin = dir.path() / "bin";
  touch(prefix / "drive_c/Program Files/Microsoft Office 15/Office15/MSACCESS.EXE");
  std::filesystem::create_directories(bin);
  // PATH is saved so it can be restored at the end; the checks use EXPECT rather than ASSERT, so a
  // failure still reaches the restore.
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("WINEPREFIX", prefix.c_str(), 1);
  setenv("PATH", bin.c_str(), 1);
  db::WineAccessProbe probe;
  EXPECT_FALSE(probe.canStart("Access.Application")) << "no wine to start it";
  touch(bin / "wine");
  // The same probe object is asked again after wine appears, so whether wine can run is decided at
  // each call.
  std::filesystem::permissions(bin / "wine", std::filesystem::perms::owner_all);
  EXPECT_TRUE(probe.canStart("Access.Application"));
  EXPECT_FALSE(probe.canStart("Word.Application"));
  setenv("PATH", savedPath.c_str(), 1);
  // WINEPREFIX is removed rather than restored.
  unsetenv("WINEPREFIX");
}

}  // namespace
