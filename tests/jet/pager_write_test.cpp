// Pager writes survive: readers holding old pages, statement rollback of changes and
// appends, RC4-encoded files (pages reach the disk encoded), a read-only file, misuse of
// statements, the dirty-page budget, reads ahead of a scan (encoded pages, pages changed
// or written ahead since), and zero pages added without buffers (written ahead inside a
// statement, zero again after its rollback, zeros on disk at the checkpoint).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "jet/error.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> slurp(const fs::path& p) {
  std::vector<uint8_t> out(fs::file_size(p), 0);
  std::ifstream in(p, std::ios::binary);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

std::shared_ptr<jet::Database> open(const fs::path& p, bool writable) {
  return jet::Database::open(p, {.password = u"", .writable = writable});
}

template <typename F>
jet::ErrorKind kindOf(F&& f) {
  try {
    f();
  } catch (const jet::Error& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return jet::ErrorKind::IoError;
}

}  // namespace

TEST(PagerWrite, ReadSeesChangesAndOldRefsKeepTheirContent) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2000/empty.mdb"));
  auto before = slurp(path);
  auto db = open(path, true);
  auto& pager = db->pager();
  auto old = pager.read(5);
  uint8_t was = (*old)[200];
  pager.modify(5)[200] = static_cast<uint8_t>(was + 1);
  EXPECT_EQ((*pager.read(5))[200], static_cast<uint8_t>(was + 1));
  EXPECT_EQ((*old)[200], was);
  auto mid = pager.read(5);
  pager.modify(5)[200] = static_cast<uint8_t>(was + 2);  // a reader holds `mid`: copy again
  EXPECT_EQ((*mid)[200], static_cast<uint8_t>(was + 1));
  EXPECT_EQ((*pager.read(5))[200], static_cast<uint8_t>(was + 2));
  EXPECT_EQ(slurp(path), before);  // nothing reaches the file before a checkpoint
  pager.checkpoint();
  EXPECT_EQ(pager.dirtyPages(), 0u);
  auto reopened = open(path, false);
  EXPECT_EQ((*reopened->pager().read(5))[200], static_cast<uint8_t>(was + 2));
}

TEST(PagerWrite, StatementRollbackUndoesChangesAndAppends) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2007/empty.accdb"));
  auto db = open(path, true);
  auto& pager = db->pager();
  uint32_t count = pager.pageCount();
  auto original = *pager.read(4);
  pager.modify(4)[300] ^= 0xFF;  // before the statement: stays
  auto kept = *pager.read(4);

  pager.beginStatement();
  pager.modify(4)[301] ^= 0xFF;
  pager.modify(6)[100] ^= 0xFF;
  uint32_t added = pager.appendPage();
  pager.modify(added)[0] = 1;
  EXPECT_EQ(pager.pageCount(), count + 1);
  pager.rollbackStatement();

  EXPECT_EQ(pager.pageCount(), count);
  EXPECT_EQ(*pager.read(4), kept);
  EXPECT_NE(kept, original);
  EXPECT_EQ(pager.dirtyPages(), 1u);  // page 6 is clean again
  EXPECT_EQ(jet::ErrorKind::DamagedFile, kindOf([&] { pager.read(added); }));

  pager.beginStatement();
  uint32_t again = pager.appendPage();
  EXPECT_EQ(again, added);
  pager.modify(again)[0] = 7;
  pager.commitStatement();
  pager.checkpoint();
  auto bytes = slurp(path);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(count + 1) * 4096);
  EXPECT_EQ(bytes[static_cast<size_t>(again) * 4096], 7);
  EXPECT_EQ(bytes[4 * 4096 + 300], kept[300]);
}

// A few bytes changed in place keep only those bytes for the undo: rolled back alone, or
// with a whole-page change made after them in the same statement, the page is as it was
// before the statement; changed with a reader holding the page, the reader keeps its view.
TEST(PagerWrite, BytesChangedInPlaceRollBackUnderLaterWholePageChanges) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2007/empty.accdb"));
  auto db = open(path, true);
  auto& pager = db->pager();
  pager.modify(4)[300] ^= 0xFF;  // dirty before the statements
  const auto kept = *pager.read(4);

  pager.beginStatement();
  pager.modifyBytes(4, 16, 8)[16] ^= 0x0F;
  pager.modifyBytes(4, 16, 8)[20] ^= 0xF0;
  pager.rollbackStatement();
  EXPECT_EQ(*pager.read(4), kept);

  pager.beginStatement();
  pager.modifyBytes(4, 16, 8)[17] ^= 0x0F;
  pager.modify(4)[1000] ^= 0xFF;
  pager.modifyBytes(4, 16, 8)[18] ^= 0x0F;
  pager.rollbackStatement();
  EXPECT_EQ(*pager.read(4), kept);

  auto reader = pager.read(4);
  pager.beginStatement();
  pager.modifyBytes(4, 16, 8)[19] ^= 0x0F;
  pager.commitStatement();
  EXPECT_EQ(*reader, kept);
  EXPECT_NE((*pager.read(4))[19], kept[19]);
}

TEST(PagerWrite, StatementMisuseIsRefused) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = open(dir.copyIn(testsupport::fixture("V2000/empty.mdb")), true);
  auto& pager = db->pager();
  EXPECT_EQ(jet::ErrorKind::InvalidArgument, kindOf([&] { pager.commitStatement(); }));
  EXPECT_EQ(jet::ErrorKind::InvalidArgument, kindOf([&] { pager.rollbackStatement(); }));
  pager.beginStatement();
  EXPECT_EQ(jet::ErrorKind::InvalidArgument, kindOf([&] { pager.beginStatement(); }));
  EXPECT_EQ(jet::ErrorKind::InvalidArgument, kindOf([&] { pager.checkpoint(); }));
  pager.commitStatement();
  EXPECT_EQ(jet::ErrorKind::DamagedFile, kindOf([&] { pager.modify(pager.pageCount()); }));
}

TEST(PagerWrite, Rc4FileIsWrittenEncoded) {
  REQUIRE_FIXTURES();
  for (const char* name : {"password/jet4-rc4-encoded.mdb", "password/jet3-rc4-encoded.mdb"}) {
    testsupport::TempDir dir;
    auto path = dir.copyIn(testsupport::fixture(name));
    auto before = slurp(path);
    std::vector<uint8_t> changed;
    uint32_t pageSize = 0;
    {
      auto db = open(path, true);
      auto& pager = db->pager();
      pageSize = pager.pageSize();
      auto& p = pager.modify(2);
      for (size_t i = 20; i < 60; ++i) p[i] = static_cast<uint8_t>(i);
      changed = p;
      pager.checkpoint();
    }
    auto after = slurp(path);
    std::vector<uint8_t> raw(after.begin() + 2 * pageSize, after.begin() + 3 * pageSize);
    EXPECT_NE(raw, changed) << name << ": page 2 reached the disk unencoded";
    // Bytes we did not change stay identical on disk: the same key re-encodes them.
    EXPECT_TRUE(std::equal(after.begin() + 2 * pageSize + 60, after.begin() + 3 * pageSize,
                           before.begin() + 2 * pageSize + 60))
        << name;
    auto db = open(path, false);
    EXPECT_EQ(*db->pager().read(2), changed) << name;  // decodes back to what we wrote
  }
}

TEST(PagerWrite, ReadOnlyFileRefusesChanges) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2000/empty.mdb"));
  auto before = slurp(path);
  auto db = open(path, false);
  EXPECT_EQ(jet::ErrorKind::ReadOnly, kindOf([&] { db->pager().modify(3); }));
  EXPECT_EQ(jet::ErrorKind::ReadOnly, kindOf([&] { db->pager().appendPage(); }));

  // A file without write permission cannot be opened for writing (checked as a non-root user).
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(4);
    try {
      open(path, true);
    } catch (const jet::Error& e) {
      ::_exit(e.kind() == jet::ErrorKind::ReadOnly ? 10 : 11);
    }
    ::_exit(12);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 10);
  EXPECT_EQ(slurp(path), before);
}

TEST(PagerWrite, BudgetCountsDirtyPagesUntilCheckpoint) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = open(dir.copyIn(testsupport::fixture("V2003/empty.mdb")), true);
  auto& pager = db->pager();
  pager.setDirtyBudget(3);
  pager.modify(2);
  pager.modify(2);
  pager.modify(3);
  EXPECT_FALSE(pager.overBudget());
  pager.appendPage();
  EXPECT_TRUE(pager.overBudget());
  pager.checkpoint();
  EXPECT_FALSE(pager.overBudget());
  EXPECT_EQ(pager.dirtyPages(), 0u);
}

TEST(PagerWrite, ScansReadAheadTheSamePagesAsSingleReads) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* name;
    const char16_t* password;
  };
  for (Case c : {Case{"V2007/empty.accdb", u""}, Case{"password/jet3-rc4-encoded.mdb", u""},
                 Case{"password/jet4-rc4-encoded.mdb", u""}, Case{"password/office-agile.accdb", u"password"}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    auto path = dir.copyIn(testsupport::fixture(c.name));
    auto scan = jet::Database::open(path, {.password = c.password, .writable = true});
    auto single = jet::Database::open(path, {.password = c.password, .writable = false});
    auto& pager = scan->pager();
    uint32_t count = pager.pageCount();
    ASSERT_GT(count, 8u);
    // Backwards, every read is a stream of its own: one page each.
    std::vector<std::vector<uint8_t>> stored(count);
    for (uint32_t n = count; n-- > 0;) stored[n] = *single->pager().read(n);
    pager.modify(count / 2)[100] ^= 0xFF;  // changed in memory in the middle of a run
    for (uint32_t n = 0; n < count; ++n) {
      auto expected = stored[n];
      if (n == count / 2) expected[100] ^= 0xFF;
      ASSERT_EQ(*pager.read(n), expected) << "page " << n;
    }
    pager.discard();
    EXPECT_EQ(*pager.read(count / 2), stored[count / 2]);

    // Pages added and written ahead of the checkpoint are read from the file, one changed
    // again since from memory, one added since not from the file at all.
    pager.setDirtyBudget(4);
    pager.beginStatement();
    for (uint32_t k = 0; k < 40; ++k) pager.modify(pager.appendPage())[200] = static_cast<uint8_t>(k + 1);
    pager.commitStatement();
    pager.writeAhead();
    ASSERT_EQ(pager.dirtyPages(), 0u);
    pager.modify(count + 20)[200] = 99;
    pager.modify(pager.appendPage())[200] = 77;
    for (uint32_t k = 0; k < 41; ++k) {
      uint8_t want = k == 20 ? 99 : k == 40 ? 77 : static_cast<uint8_t>(k + 1);
      ASSERT_EQ((*pager.read(count + k))[200], want) << "added page " << k;
    }
  }
}

TEST(PagerWrite, ZeroPagesChangedByARolledBackStatementAreZeroAgainInMemoryAndOnDisk) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("V2007/empty.accdb"));
  auto db = open(path, true);
  auto& pager = db->pager();
  const uint32_t count = pager.pageCount();
  const uint32_t first = pager.appendZeroPages(40);
  EXPECT_EQ(first, count);
  EXPECT_EQ(pager.dirtyPages(), 0u);
  auto zeroAt = [&](uint32_t n) {
    auto page = pager.read(n);
    return std::all_of(page->begin(), page->end(), [](uint8_t b) { return b == 0; });
  };
  for (uint32_t k = 0; k < 40; ++k) ASSERT_TRUE(zeroAt(first + k)) << k;

  // Changed inside a statement, they need no undo image: the budget sends them to the file.
  pager.setDirtyBudget(4);
  pager.beginStatement();
  for (uint32_t k = 0; k < 40; ++k) pager.modify(first + k)[300] = static_cast<uint8_t>(k + 1);
  pager.writeAhead();
  EXPECT_EQ(pager.dirtyPages(), 0u);
  EXPECT_EQ((*pager.read(first + 7))[300], 8);
  pager.modify(first + 7)[301] = 5;  // changed again after it went to the file
  pager.rollbackStatement();
  EXPECT_EQ(pager.pageCount(), count + 40);
  for (uint32_t k = 0; k < 40; ++k) ASSERT_TRUE(zeroAt(first + k)) << k;

  pager.beginStatement();
  pager.modify(first + 5)[300] = 9;
  pager.commitStatement();
  pager.checkpoint();
  auto bytes = slurp(path);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(count + 40) * 4096);
  for (uint32_t k = 0; k < 40; ++k) {
    auto at = bytes.begin() + static_cast<std::ptrdiff_t>(first + k) * 4096;
    size_t nonzero = static_cast<size_t>(std::count_if(at, at + 4096, [](uint8_t b) { return b != 0; }));
    EXPECT_EQ(nonzero, k == 5 ? 1u : 0u) << "page " << first + k << " on disk";
  }
  EXPECT_EQ(bytes[static_cast<size_t>(first + 5) * 4096 + 300], 9);
}
