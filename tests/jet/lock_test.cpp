// Writer exclusion survives: a second writer process, a second writer in the same process,
// a writer killed without cleaning up (stale lock file of ours), and a lock file that some
// other program (Access on another computer) may still be using.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "jet/error.h"
#include "jet/io/lock_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using jet::io::LockFile;

namespace {

std::string slurp(const fs::path& p) {
  std::string out(fs::file_size(p), 0);
  std::ifstream in(p, std::ios::binary);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

void expectLocked(const fs::path& db, const LockFile::Options& options = {}) {
  try {
    LockFile::acquire(db, options);
    ADD_FAILURE() << "a second writer got the lock on " << db;
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::ErrorKind::Locked);
    EXPECT_STREQ(e.what(), ("The database '" + db.filename().string() +
                            "' is in use by another program; close it there and try again.")
                               .c_str());
  }
}

// A child that holds the writer lock until told to stop.
struct LockingChild {
  pid_t pid = -1;
  int ready[2]{-1, -1}, done[2]{-1, -1};
  explicit LockingChild(const fs::path& db) {
    if (::pipe(ready) != 0 || ::pipe(done) != 0) throw std::runtime_error("pipe");
    pid = ::fork();
    if (pid == 0) {
      char c = 0;
      std::optional<LockFile> lock;
      try {
        lock = LockFile::acquire(db);
        c = 1;
      } catch (...) {
      }
      if (::write(ready[1], &c, 1) != 1 || c == 0) ::_exit(2);
      if (::read(done[0], &c, 1) < 0) ::_exit(2);
      ::_exit(0);
    }
    char c = 0;
    if (::read(ready[0], &c, 1) != 1 || c != 1) throw std::runtime_error("the child could not lock");
  }
  void kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  }
};

fs::path copyOf(testsupport::TempDir& dir, const char* fixture) {
  return dir.copyIn(testsupport::fixture(fixture));
}

}  // namespace

TEST(LockFile, NamesFollowAccess) {
  EXPECT_EQ(LockFile::lockPathFor("/x/Sales.mdb"), fs::path("/x/Sales.ldb"));
  EXPECT_EQ(LockFile::lockPathFor("/x/Sales.ACCDB"), fs::path("/x/Sales.laccdb"));
  EXPECT_EQ(LockFile::lockPathFor("/x/a.b.accdb"), fs::path("/x/a.b.laccdb"));
}

TEST(LockFile, SecondWriterProcessIsLocked) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = copyOf(dir, "V2007/empty.accdb");
  LockingChild child(db);
  EXPECT_TRUE(fs::exists(LockFile::lockPathFor(db)));
  expectLocked(db);
  // Even a user who confirms taking over a foreign lock file cannot take a live lock.
  expectLocked(db, {.ignoreForeignLockFile = true});
  child.kill();
  // The killed writer left its lock file; it names us, so it is taken over.
  EXPECT_TRUE(fs::exists(LockFile::lockPathFor(db)));
  auto lock = LockFile::acquire(db);
  EXPECT_TRUE(lock.held());
}

TEST(LockFile, LockFileHoldsOneRecordAndIsRemovedByLastWriter) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = copyOf(dir, "V2000/empty.mdb");
  auto lockPath = LockFile::lockPathFor(db);
  {
    auto lock = LockFile::acquire(db);
    std::string rec = slurp(lockPath);
    ASSERT_EQ(rec.size(), 64u);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(std::string(rec.c_str(), ::strnlen(rec.data(), 32)), std::string(host).substr(0, 32));
    EXPECT_GT(::strnlen(rec.data() + 32, 32), 0u);  // a user name
    expectLocked(db);  // a second writer in this process, too
  }
  EXPECT_FALSE(fs::exists(lockPath));
  auto again = LockFile::acquire(db);  // and the file can be written again
  EXPECT_TRUE(again.held());
}

TEST(LockFile, ForeignLockFileIsTrustedUnlessConfirmed) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = copyOf(dir, "V2010/empty.accdb");
  auto lockPath = LockFile::lockPathFor(db);
  std::string record(64, '\0');
  record.replace(0, 7, "OFFICE7");
  record.replace(32, 5, "Admin");
  std::ofstream(lockPath, std::ios::binary) << record;
  expectLocked(db);
  EXPECT_EQ(slurp(lockPath), record);  // a refusal leaves the other program's file alone
  {
    auto lock = LockFile::acquire(db, {.ignoreForeignLockFile = true});
    EXPECT_NE(slurp(lockPath), record);
  }
  EXPECT_FALSE(fs::exists(lockPath));
}

TEST(LockFile, ReadOnlyFolderIsReadOnly) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = copyOf(dir, "V2000/empty.mdb");
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(4);
    try {
      LockFile::acquire(db);
    } catch (const jet::Error& e) {
      ::_exit(e.kind() == jet::ErrorKind::ReadOnly ? 10 : 11);
    }
    ::_exit(12);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(WEXITSTATUS(status), 10);
}
