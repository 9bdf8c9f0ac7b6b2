// The rollback journal and checkpoints survive: a crash (or torn write) at every step of a
// checkpoint, a crash during recovery, a torn or damaged journal, a full disk at every
// step, a second process that owns a live journal, and a read-only file that needs repair.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "jet/error.h"
#include "jet/io/fault.h"
#include "jet/io/journal.h"
#include "jet/io/lock_file.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using jet::io::Journal;
namespace fault = jet::io::fault;

namespace {

std::vector<uint8_t> slurp(const fs::path& p) {
  std::vector<uint8_t> out(fs::file_size(p), 0);
  std::ifstream in(p, std::ios::binary);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

std::shared_ptr<jet::Database> openWritable(const fs::path& p) {
  return jet::Database::open(p, {.password = u"", .writable = true});
}

// The change every crash test makes: pages inside the file (among them the last one and
// page 1) and two appended pages, all in one checkpoint.
void makeChanges(jet::Database& db) {
  auto& pager = db.pager();
  uint32_t last = pager.pageCount() - 1;
  for (uint32_t n : {1u, 3u, last}) {
    auto& p = pager.modify(n);
    for (size_t i = 100; i < 140; ++i) p[i] = static_cast<uint8_t>(p[i] ^ (n + i));
  }
  for (int k = 0; k < 2; ++k) {
    uint32_t n = pager.appendPage();
    auto& p = pager.modify(n);
    std::fill(p.begin(), p.end(), static_cast<uint8_t>(0xA0 + k));
  }
}

// The same change, but held to a budget of one dirty page: a statement's appended pages go to
// the file ahead of the checkpoint and are then rolled back, and the change's own appended
// pages are written ahead, one of them changed again afterwards.
void makeChangesWritingAhead(jet::Database& db) {
  auto& pager = db.pager();
  pager.setDirtyBudget(1);
  pager.beginStatement();
  for (int k = 0; k < 3; ++k) std::fill_n(pager.modify(pager.appendPage()).begin(), 64, uint8_t{0x5A});
  pager.writeAhead();
  pager.rollbackStatement();
  makeChanges(db);
  pager.writeAhead();
  EXPECT_EQ(pager.dirtyPages(), 3u);  // the pages inside the file stay for the checkpoint
  pager.modify(pager.pageCount() - 1)[0] = 0xC5;
}

using Changes = void (*)(jet::Database&);

// Runs fn in a child process and returns its exit status (-1: killed by a signal).
int inChild(const std::function<void()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    try {
      fn();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Images {
  std::vector<uint8_t> before, after;
  uint64_t steps = 0;
};

Images referenceImages(testsupport::TempDir& dir, const fs::path& fixture, Changes changes = makeChanges) {
  Images im;
  auto path = dir.copyIn(fixture, "reference" + fixture.extension().string());
  im.before = slurp(path);
  auto db = openWritable(path);
  fault::reset();
  changes(*db);
  db->pager().checkpoint();
  im.steps = fault::steps();
  im.after = slurp(path);
  EXPECT_NE(im.before, im.after);
  EXPECT_FALSE(fs::exists(Journal::pathFor(path)));
  return im;
}

void crashAtEveryStep(const std::string& fixtureName, fault::Action action, Changes changes = makeChanges) {
  testsupport::TempDir dir;
  auto fixture = testsupport::fixture(fixtureName);
  Images im = referenceImages(dir, fixture, changes);
  ASSERT_GT(im.steps, 5u);
  bool sawAfter = false;
  for (uint64_t n = 1; n <= im.steps + 1; ++n) {
    auto path = dir.copyIn(fixture, "crash" + fixture.extension().string());
    int status = inChild([&] {
      auto db = openWritable(path);
      fault::arm(n, action);
      changes(*db);
      db->pager().checkpoint();
    });
    ASSERT_EQ(status, n <= im.steps ? fault::kExitStatus : 0) << "step " << n;
    Journal::recoverIfNeeded(path);
    auto now = slurp(path);
    bool isBefore = now == im.before, isAfter = now == im.after;
    ASSERT_TRUE(isBefore || isAfter) << "a crash at step " << n << " left a file that is neither before nor after";
    // Once a crash leaves the new state, every later crash must too: no step undoes it.
    if (sawAfter) {
      ASSERT_TRUE(isAfter) << "step " << n;
    }
    sawAfter = sawAfter || isAfter;
    ASSERT_FALSE(fs::exists(Journal::pathFor(path)));
    // The recovered file opens and its catalog reads.
    EXPECT_NO_THROW(jet::Database::open(path, {})->catalog());
  }
  EXPECT_TRUE(sawAfter);
  EXPECT_EQ(slurp(dir.path() / ("crash" + fixture.extension().string())), im.after);
}

}  // namespace

TEST(Journal, CheckpointSurvivesCrashAtEveryStep) {
  REQUIRE_FIXTURES();
  crashAtEveryStep("V2003/empty.mdb", fault::Action::Exit);
}

TEST(Journal, CheckpointSurvivesTornWriteAtEveryStep) {
  REQUIRE_FIXTURES();
  crashAtEveryStep("V2007/empty.accdb", fault::Action::TearAndExit);
}

TEST(Journal, Jet3CheckpointSurvivesCrashAtEveryStep) {
  REQUIRE_FIXTURES();
  crashAtEveryStep("V1997/test.mdb", fault::Action::Exit);
}

TEST(Journal, PagesWrittenAheadSurviveCrashAndTornWriteAtEveryStep) {
  REQUIRE_FIXTURES();
  crashAtEveryStep("V2003/empty.mdb", fault::Action::Exit, makeChangesWritingAhead);
  crashAtEveryStep("V2007/empty.accdb", fault::Action::TearAndExit, makeChangesWritingAhead);
}

TEST(Journal, RecoverySurvivesCrashDuringRecovery) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto fixture = testsupport::fixture("V2003/empty.mdb");
  Images im = referenceImages(dir, fixture);
  int committedCrashes = 0;
  for (uint64_t n = 1; n <= im.steps; ++n) {
    auto path = dir.copyIn(fixture, "crash.mdb");
    ASSERT_EQ(fault::kExitStatus, inChild([&] {
                auto db = openWritable(path);
                makeChanges(*db);
                fault::arm(n, fault::Action::Exit);
                db->pager().checkpoint();
              }));
    if (!fs::exists(Journal::pathFor(path))) continue;
    auto crashed = slurp(path);
    auto journal = slurp(Journal::pathFor(path));
    // The outcome of an undisturbed recovery of this crash.
    Journal::recoverIfNeeded(path);
    auto expected = slurp(path);
    if (expected != im.before) continue;  // the journal was torn: nothing to replay
    ++committedCrashes;
    for (uint64_t m = 1;; ++m) {
      { std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(crashed.data()), static_cast<std::streamsize>(crashed.size())); }
      { std::ofstream(Journal::pathFor(path), std::ios::binary).write(reinterpret_cast<const char*>(journal.data()), static_cast<std::streamsize>(journal.size())); }
      int status = inChild([&] {
        fault::arm(m, fault::Action::TearAndExit);
        Journal::recoverIfNeeded(path);
      });
      Journal::recoverIfNeeded(path);
      ASSERT_EQ(slurp(path), im.before) << "checkpoint crash " << n << ", recovery crash " << m;
      ASSERT_FALSE(fs::exists(Journal::pathFor(path)));
      if (status == 0) break;
      ASSERT_EQ(status, fault::kExitStatus);
    }
  }
  EXPECT_GT(committedCrashes, 0);
}

TEST(Journal, CheckpointSurvivesFullDiskAtEveryStep) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto fixture = testsupport::fixture("V2010/empty.accdb");
  Images im = referenceImages(dir, fixture);
  for (uint64_t n = 1; n <= im.steps; ++n) {
    auto path = dir.copyIn(fixture, "full.accdb");
    auto db = openWritable(path);
    makeChanges(*db);
    fault::arm(n, fault::Action::Fail, ENOSPC);
    bool failed = false;
    try {
      db->pager().checkpoint();
    } catch (const jet::Error& e) {
      failed = true;
      EXPECT_EQ(e.kind(), jet::ErrorKind::DiskFull) << "step " << n << ": " << e.what();
    }
    fault::reset();
    ASSERT_FALSE(fs::exists(Journal::pathFor(path)));
    if (!failed) {
      // Only the folder sync after the journal is gone may fail unnoticed: the file is done.
      ASSERT_EQ(n, im.steps) << "a full disk at step " << n << " went unreported";
      ASSERT_EQ(slurp(path), im.after);
      continue;
    }
    ASSERT_EQ(slurp(path), im.before) << "a full disk at step " << n << " changed the file";
    // The changes are still in memory; once there is space again the checkpoint succeeds.
    db->pager().checkpoint();
    ASSERT_EQ(slurp(path), im.after) << "retry after step " << n;
  }
}

TEST(Journal, FullDiskAfterPagesWereWrittenAheadLeavesTheFileAsBefore) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto fixture = testsupport::fixture("V2010/empty.accdb");
  auto before = slurp(fixture);
  uint64_t steps = 0;
  {
    auto db = openWritable(dir.copyIn(fixture, "reference.accdb"));
    makeChangesWritingAhead(*db);
    fault::reset();
    db->pager().checkpoint();
    steps = fault::steps();
  }
  ASSERT_GT(steps, 3u);
  for (uint64_t n = 1; n < steps; ++n) {  // the last step, the folder sync, may fail unnoticed
    auto path = dir.copyIn(fixture, "full.accdb");
    auto db = openWritable(path);
    makeChangesWritingAhead(*db);
    ASSERT_GT(fs::file_size(path), before.size());  // pages written ahead are in the file
    fault::arm(n, fault::Action::Fail, ENOSPC);
    try {
      db->pager().checkpoint();
      ADD_FAILURE() << "a full disk at step " << n << " went unreported";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::ErrorKind::DiskFull) << "step " << n << ": " << e.what();
    }
    fault::reset();
    // The pages written ahead are cut off with the journal's help: there is nothing to retry.
    ASSERT_FALSE(fs::exists(Journal::pathFor(path)));
    ASSERT_EQ(slurp(path), before) << "a full disk at step " << n << " changed the file";
    EXPECT_FALSE(db->pager().hasChanges());
  }
}

TEST(Journal, TornJournalIsRemovedAndFileUntouched) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2000/empty.mdb"));
  auto before = slurp(path);
  // A writer that died before committing: records on disk, header never committed.
  ASSERT_EQ(fault::kExitStatus, inChild([&] {
              Journal j(path, 4096, before.size());
              std::vector<uint8_t> junk(4096, 0x5A);
              j.add(3, junk);
              j.add(7, junk);
              fault::exitNow();
            }));
  ASSERT_TRUE(fs::exists(Journal::pathFor(path)));
  EXPECT_FALSE(Journal::recoverIfNeeded(path));
  EXPECT_FALSE(fs::exists(Journal::pathFor(path)));
  EXPECT_EQ(slurp(path), before);

  // Garbage and a half-written header are torn journals too.
  for (std::string content : {std::string("QVJOURN1\x01\x00"), std::string(3000, 'x'), std::string()}) {
    std::ofstream(Journal::pathFor(path), std::ios::binary) << content;
    EXPECT_FALSE(Journal::recoverIfNeeded(path));
    EXPECT_FALSE(fs::exists(Journal::pathFor(path)));
    EXPECT_EQ(slurp(path), before);
  }
}

TEST(Journal, DamagedCommittedJournalIsKeptAndFileUntouched) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2000/empty.mdb"));
  auto before = slurp(path);
  {
    Journal j(path, 4096, before.size());
    std::vector<uint8_t> image(4096, 0x11);
    j.add(2, image);
    j.add(5, image);
    j.commit();
  }
  auto jp = Journal::pathFor(path);
  auto bytes = slurp(jp);
  bytes[512 + 4116 + 100] ^= 0x01;  // one bit of the second record
  std::ofstream(jp, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  try {
    Journal::recoverIfNeeded(path);
    ADD_FAILURE() << "a damaged journal was replayed";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::ErrorKind::DamagedFile);
  }
  EXPECT_TRUE(fs::exists(jp));
  EXPECT_EQ(slurp(path), before);  // not one page of the damaged journal was written
}

TEST(Journal, LiveJournalOfSecondWriterIsNotTouched) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2000/empty.mdb"));
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    auto lock = jet::io::LockFile::acquire(path);
    Journal j(path, 4096, fs::file_size(path));  // a writer in the middle of a checkpoint
    char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    if (::read(done[0], &c, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  try {
    jet::Database::open(path, {});
    ADD_FAILURE() << "opened a file whose journal is live";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::ErrorKind::Locked);
  }
  EXPECT_TRUE(fs::exists(Journal::pathFor(path)));
  ASSERT_EQ(::write(done[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(Journal, ReadOnlyFileNeedingRepairIsRefusedAndKept) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2003/empty.mdb"));
  auto before = slurp(path);
  ASSERT_EQ(fault::kExitStatus, inChild([&] {
              auto db = openWritable(path);
              makeChanges(*db);
              // Steps: journal header, records, sync, committed header, sync, folder sync;
              // then the page writes.
              fault::arm(7, fault::Action::Exit);  // past the journal commit, at the first page write
              db->pager().checkpoint();
            }));
  ASSERT_TRUE(fs::exists(Journal::pathFor(path)));
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write anything; the refusal is checked as an ordinary user.
  int status = inChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(4);
    try {
      jet::Database::open(path, {});
    } catch (const jet::Error& e) {
      ::_exit(e.kind() == jet::ErrorKind::ReadOnly ? 10 : 11);
    }
    ::_exit(12);
  });
  EXPECT_EQ(status, 10);
  EXPECT_TRUE(fs::exists(Journal::pathFor(path)));
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(Journal::recoverIfNeeded(path));
  EXPECT_EQ(slurp(path), before);
}
