// The pager: numbered pages of one database file, decoded (un-encrypted) on the way in,
// cached in memory. Pages are handed out as shared, immutable buffers.
//
// Writing: modify(n) and appendPage() change pages in memory only; read() sees the changes.
// A statement (beginStatement .. commitStatement/rollbackStatement) can be undone in
// memory. checkpoint() makes every change since the last checkpoint durable at once: the
// original images of the changed pages go to the rollback journal (io/journal.h) and reach
// the disk, then the pages are written (re-encoded), the file synced, the journal removed.
// A crash at any moment leaves the file as before or as after the checkpoint once
// Journal::recoverIfNeeded has run. The pager does not lock the file (io/lock_file.h).
#pragma once
#include <array>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "jet/io/file.h"
#include "jet/io/journal.h"
#include "jet/page/page_codec.h"

namespace jet::page {

using PageData = std::vector<uint8_t>;
using PageRef = std::shared_ptr<const PageData>;

class Pager {
 public:
  Pager(io::File file, uint32_t pageSize, PageCodec codec);

  uint32_t pageSize() const { return pageSize_; }
  // Pages including those appended since the last checkpoint.
  uint32_t pageCount() const { return pageCount_; }
  // Pages in the file as of the last checkpoint.
  uint32_t durablePageCount() const { return diskPageCount_; }
  // A page; DamagedFile when n is past the end. A PageRef keeps the content it had when it
  // was read, whatever modify() does later.
  PageRef read(uint32_t n);
  io::File& file() { return file_; }
  // How pages are stored (page_codec.h): every page read is decoded with it, every page
  // written (changed or appended) encoded.
  const PageCodec& codec() const { return codec_; }
  // Puts a read-write handle of the same file in place of a read-only one (nothing may be
  // dirty yet). Cached pages stay valid: they are the same file's bytes.
  void replaceFile(io::File file);
  ~Pager();  // pages written ahead of a checkpoint that never came are cut off

  // A mutable, decoded copy of page n that read() returns from now on. The reference is
  // valid until the next modify(n), rollbackStatement(), discard() or checkpoint().
  // ReadOnly when the file was opened read-only; DamagedFile when n is past the end.
  PageData& modify(uint32_t n);
  // As modify(n), for a caller that changes only the `length` bytes at `offset`: inside a
  // statement, a page changed before it (and held by no reader) keeps just those bytes for
  // the undo instead of a copy of the whole page, which a statement that changes a few bytes
  // of the same page as the statement before it (a table's row count) would cost otherwise.
  PageData& modifyBytes(uint32_t n, size_t offset, size_t length);
  // As modify(n), but the page comes back zeroed and its old content is never read.
  PageData& modifyZeroed(uint32_t n);
  // A new zeroed page at the end; returns its number. ReadOnly as modify().
  uint32_t appendPage();
  // `count` new zeroed pages at the end, held nowhere in memory (they read zero without a
  // look at the file). A statement that changes one needs no image of it: rolling back
  // makes it zero again (as appended pages are dropped), so its changes may be written
  // ahead of the checkpoint within the statement, and a copy into such pages holds no more
  // than the budget in memory. Returns the first one's number. ReadOnly as modify().
  uint32_t appendZeroPages(uint32_t count);
  // The caller knows page n's content on disk is dead: the durable free map marks it free
  // and nothing durable refers to it. The next checkpoint then writes the page without
  // saving its old image: a rollback of that checkpoint restores the free map, which leaves
  // the page free whatever it holds. Holds until the next checkpoint.
  void noteDeadOnDisk(uint32_t n);
  // Page n as the file holds it at the last checkpoint (changes since then not seen);
  // null for a page appended since.
  PageRef readDurable(uint32_t n);

  // Statement savepoints, one level. rollbackStatement undoes every modify/appendPage since
  // beginStatement, in memory. InvalidArgument on misuse (begin twice, commit without begin).
  void beginStatement();
  void commitStatement();
  void rollbackStatement();
  bool inStatement() const { return inStatement_; }

  // Makes the changes since the last checkpoint durable (see above). InvalidArgument inside
  // a statement. On failure (DiskFull, IoError) the file is put back as it was before the
  // checkpoint and the changes stay in memory, so a later checkpoint can retry (when pages
  // had been written ahead, putting the file back cuts them off, and the changes are
  // forgotten as by discard()); if even that fails, the journal stays and the next open
  // restores the file.
  void checkpoint();
  // Forgets every change since the last checkpoint (and any open statement).
  void discard();
  // When the dirty pages have reached the budget: writes the pages appended since the last
  // checkpoint (none the open statement could still have to undo) to the file ahead of the
  // checkpoint, and lets go of their buffers. Pages past the file's durable end need no
  // journal images, and a crash before the checkpoint cuts them off (an uncommitted journal
  // created first records the durable length). So a copy of a large table, or a numbered
  // table thinned out by deletes, is held in memory only up to the budget and reaches the
  // file without a journal. Call it where no reference from modify() is held: the buffers
  // it writes are released. On failure nothing is lost: the pages stay dirty.
  void writeAhead();
  // Forgets the pages appended since the last checkpoint from `pages` on (none of them is
  // durable), outside a statement: the caller knows nothing refers to them. What was written
  // ahead of them is cut from the file first, so the checkpoint neither writes nor syncs it;
  // when that cut fails, nothing changes. InvalidArgument below the durable page count.
  void forgetAppendedFrom(uint32_t pages);
  // Cuts the file to its first `pages` pages, right after a checkpoint (nothing dirty, no
  // statement: InvalidArgument otherwise). Only pages the durable file marks free may go:
  // then a crash before, during or after the cut leaves a consistent file. The cut itself
  // is synced; when that sync fails the cut may be lost, which is as consistent.
  void truncate(uint32_t pages);

  // Changed or appended pages held in memory since the last checkpoint.
  size_t dirtyPages() const { return dirty_.size(); }
  // Whether anything changed since the last checkpoint (in memory or written ahead).
  bool hasChanges() const { return !dirty_.empty() || pageCount_ != diskPageCount_ || !writtenAhead_.empty(); }
  // True once dirtyPages() reaches the budget: the store layer should checkpoint after
  // the current statement.
  bool overBudget() const { return dirty_.size() >= dirtyBudget_; }
  void setDirtyBudget(size_t pages) { dirtyBudget_ = pages == 0 ? 1 : pages; }

 private:
  void requireWritable() const;
  void clearUndo();
  void remember(uint32_t n, PageRef data);  // into the cache of on-disk content
  PageData& changeable(uint32_t n, bool keepContent);  // modify() and modifyZeroed()
  std::shared_ptr<PageData> freshBuffer();  // a page-sized buffer, a spare one when there is one
  void keepSpare(PageRef page);             // a buffer no one else holds, kept for reuse
  void writeCheckpoint();
  PageRef readStored(uint32_t n);  // from the cache or the file
  // Whether page n's current content is what the file holds (read-ahead may fetch it).
  bool storedAsIs(uint32_t n) const;
  // Before the first page is written ahead of a checkpoint: the journal that records the
  // durable length, so that a crash cuts off what was written ahead.
  void startWritingAhead();
  // Writes the given dirty pages (sorted) in runs of consecutive pages, encoded.
  void writePages(const std::vector<uint32_t>& pages);
  // The file's length as the pager's pages say: a written-ahead or rolled-back end goes.
  uint64_t lengthWanted() const;

  io::File file_;
  uint32_t pageSize_;
  uint32_t pageCount_;
  uint32_t diskPageCount_;  // pages in the file at the last checkpoint
  uint64_t durableLength_;  // the file's length at the last checkpoint
  PageCodec codec_;
  // Flat hash maps: the page cache is looked up for every page read (a million-row copy
  // reads and writes tens of thousands of pages, each several times).
  boost::unordered_flat_map<uint32_t, PageRef> cache_;  // on-disk content only
  std::vector<uint32_t> order_;  // insertion order, for eviction
  size_t evictAt_ = 0;
  // Read-ahead: a scan reads pages in file order, one at a time, and a system call per page
  // costs more than the copy of its bytes. A read a little past the last run read for one of
  // a few recent streams (a scan skips pages of other tables) reads a run twice as long as
  // that one (up to kReadAhead pages, stopping at a page changed or cached) into the cache in
  // one call; any other read starts a new stream with one page.
  static constexpr uint32_t kReadAhead = 32;
  struct ReadStream {
    uint32_t next = 0;  // the page after the last run read
    uint32_t run = 0;   // that run's length; 0: unused
  };
  std::array<ReadStream, 4> streams_{};
  size_t nextStream_ = 0;  // the stream a new one replaces

  boost::unordered_flat_map<uint32_t, std::shared_ptr<PageData>> dirty_;  // changed since checkpoint
  // 40 MiB of 4 KB pages: pages added since the checkpoint are written ahead of it when the
  // budget fills, so it bounds what a copy holds in memory; what stays dirty past it (pages
  // of the file itself) makes a checkpoint. Measured on a million-row run: 80 MiB was no
  // faster and peaked 40 MiB higher (every page of the budget is memory the kernel must
  // give and clear); 24 MiB no faster either.
  size_t dirtyBudget_ = 10240;

  // Statement undo: the content each page had at beginStatement (null: was not dirty).
  bool inStatement_ = false;
  uint32_t statementPageCount_ = 0;
  boost::unordered_flat_map<uint32_t, std::shared_ptr<const PageData>> undo_;
  // Bytes modifyBytes changed in place, as they were, in the order changed; a rollback puts
  // them back (last first) after the whole-page images.
  struct BytesUndo {
    uint32_t page;
    uint16_t offset;
    uint8_t length;
    std::array<uint8_t, 16> bytes;
  };
  std::vector<BytesUndo> bytesUndo_;
  bool bytesUndoHolds(uint32_t n) const;
  std::vector<std::shared_ptr<PageData>> spare_;  // page buffers no one holds, for freshBuffer
  boost::unordered_flat_set<uint32_t> deadOnDisk_;  // written at the next checkpoint without journal
  // Pages past diskPageCount_ already in the file (writeAhead), and the journal made for them.
  boost::unordered_flat_set<uint32_t> writtenAhead_;
  std::unique_ptr<io::Journal> aheadJournal_;
  // Pages of appendZeroPages not changed since (all past diskPageCount_), those the open
  // statement changed (zero again on rollback), and those whose bytes in the file are no
  // longer zero (written ahead, then rolled back): the checkpoint writes zeros there.
  boost::unordered_flat_set<uint32_t> zeroPages_;
  boost::unordered_flat_set<uint32_t> statementZeroed_;
  boost::unordered_flat_set<uint32_t> staleZero_;
  PageRef zeroPage_;
  size_t nextWriteAheadAt_ = 0;  // dirty pages at which writeAhead looks again
};

}  // namespace jet::page
