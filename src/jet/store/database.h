// An open Access database file: header, pager and catalog. One Database per file per
// process; connections share it (see openShared).
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/format/header.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"
#include "jet/io/lock_file.h"
#include "jet/page/pager.h"
#include "jet/store/catalog.h"
#include "jet/store/value_lookup.h"

namespace jet {

class Database {
 public:
  struct Options {
    std::u16string password;  // the database password; "" opens a file that has none
    bool writable = false;
  };

  // Opens a file. Errors: NoSuchFile, CannotOpenFile, NotADatabase, DamagedFile,
  // Unsupported, WrongPassword.
  static std::shared_ptr<Database> open(const std::filesystem::path& path, const Options& options);
  // The same, but shares one Database between all callers that have the same file open in
  // this process; the password is checked on every call.
  static std::shared_ptr<Database> openShared(const std::filesystem::path& path, const Options& options);

  const std::filesystem::path& path() const { return path_; }
  const format::Header& header() const { return header_; }
  const format::Layout& layout() const { return *layout_; }
  format::FileVersion version() const { return header_.version; }
  uint16_t codePage() const { return header_.codePage; }
  page::Pager& pager() { return *pager_; }

  // The catalog (MSysObjects), read when first asked for.
  const Catalog& catalog();
  // The definition that starts at a TDEF page, cached.
  std::shared_ptr<const format::TableDef> tableDef(uint32_t tdefPage);
  // After a definition's row count or AutoNumber counter was written in place: the cached
  // definition says the same (without decoding the definition again).
  void setCachedCounters(uint32_t tdefPage, uint32_t rowCount, uint32_t autoNumber);
  // The bytes of a definition chain, concatenated.
  std::vector<uint8_t> tableDefBytes(uint32_t tdefPage);

  // Writing. A write statement runs `change` inside a pager statement: either all of its
  // page changes stay or, when it throws, none do. The first write reopens the file for
  // writing and takes the writer lock (Locked when another program writes it; ReadOnly for
  // a read-only file). A
  // statement that changes the catalog (unless checkpoints are held, below), or that brings
  // the dirty pages over budget, is followed by a checkpoint; so is the destruction of the
  // Database.
  template <typename F>
  void writeStatement(bool changesCatalog, F&& change);
  // Makes every change so far durable (a no-op when nothing changed). Every checkpoint is
  // followed by cutting the free pages at the end of the file (free_tail.h).
  void checkpoint();
  // A job of several statements whose states in between no other program needs to see (a
  // scratch table made, changed and dropped) holds the checkpoints of catalog changes:
  // while held, they too wait for the next checkpoint (over budget, a catalog change after
  // the hold ends, the Database's release). Pages added meanwhile then reach the file once,
  // ahead of that checkpoint and without journal images, and a crash in between leaves the
  // file as it was before the job (unless the budget forced a checkpoint).
  void holdCheckpoints(bool hold) { checkpointsHeld_ = hold; }
  bool writing() const { return lock_ != nullptr; }
  // Room set aside for a copy to come, below what is written meanwhile: a job that copies a
  // table to a scratch table and, later, what it keeps of that to a new table sets aside
  // about the new table's pages first. The scratch table then lies above the new one, and
  // dropping it frees the end of the file, which the checkpoint cuts, instead of a free
  // stretch the new table's pages must be moved down into. setAside(count) adds `count`
  // free zeroed pages at the end (in a write statement of its own; nothing reaches the
  // file before the next checkpoint, and they are in no page cache) that no allocation
  // takes until endSetAside(); either way they stay free pages, which a checkpoint's cut
  // removes where they end the file.
  void setAside(uint32_t count);
  void endSetAside();
  bool setAsideHolds(uint32_t page) const { return page >= setAsideFrom_ && page < setAsideTo_; }
  uint32_t setAsideEnd() const { return setAsideTo_; }
  // Value-to-row maps for deletes by value (see value_lookup.h).
  ValueLookup& valueLookup() { return lookup_; }
  // After a change (or a failed one): with a TDEF page, forgets that table's cached
  // definition; without, every definition, the catalog, the value-to-row maps and the
  // long-value pages noted below.
  void invalidate(uint32_t tdefPage = 0);
  // The long-value page a column's owned map (its record at `map`) was last given by the
  // long-value writer, 0 when not known. Finding the last page of a large map means a
  // search through its bitmap for every value a copy writes; the writer notes each page
  // it adds instead. Forgotten by invalidate() (drops, moves and rolled-back statements all
  // call it), so a noted page is always one the map lists.
  uint32_t longValueTail(format::RowPointer map) const {
    auto it = longValueTails_.find(tailKey(map));
    return it == longValueTails_.end() ? 0 : it->second;
  }
  void noteLongValueTail(format::RowPointer map, uint32_t page) { longValueTails_[tailKey(map)] = page; }
  ~Database();

  // Allocation state kept by the free map (free_map.cpp): no page below freeScanStart() is
  // free and reusable; releasedByUs(n) says this process freed page n (so it holds nothing
  // live, whatever its type byte says). A failed statement forgets both.
  uint32_t freeScanStart() const { return freeScanStart_; }
  void setFreeScanStart(uint32_t page) { freeScanStart_ = page; }
  bool releasedByUs(uint32_t page) const { return page < released_.size() && released_[page]; }
  // The definitions of the tables this process created: nothing but the catalog and the
  // permission rows refers to them yet (compaction.h).
  const std::set<uint32_t>& tablesCreatedHere() const { return createdHere_; }
  void noteCreatedTable(uint32_t tdefPage) { createdHere_.insert(tdefPage); }
  // Tables open readers walk by row location (table_pin.h); compaction leaves them alone.
  void pinTable(uint32_t tdefPage) { ++pins_[tdefPage]; }
  void unpinTable(uint32_t tdefPage) {
    if (auto it = pins_.find(tdefPage); it != pins_.end() && --it->second == 0) pins_.erase(it);
  }
  bool tablePinned(uint32_t tdefPage) const { return pins_.contains(tdefPage); }
  // After the file was cut to `pages` pages.
  void forgetPagesFrom(uint32_t pages) {
    if (released_.size() > pages) released_.resize(pages);
    freeScanStart_ = std::min(freeScanStart_, pages);
    setAsideTo_ = std::min(setAsideTo_, pages);
  }
  void noteReleased(uint32_t page) {
    if (page >= released_.size()) released_.resize(page + 1, false);
    if (!released_[page]) releasedInStatement_.push_back(page);
    released_[page] = true;
  }

 private:
  Database() = default;

  std::filesystem::path path_;
  format::Header header_;
  const format::Layout* layout_ = nullptr;
  std::unique_ptr<page::Pager> pager_;
  std::unique_ptr<Catalog> catalog_;
  std::unordered_map<uint32_t, std::shared_ptr<const format::TableDef>> defs_;
  std::unique_ptr<io::LockFile> lock_;
  ValueLookup lookup_;
  uint32_t freeScanStart_ = 0;
  std::vector<bool> released_;
  std::vector<uint32_t> releasedInStatement_;  // what a failed statement's rollback takes back
  std::set<uint32_t> createdHere_;
  std::unordered_map<uint32_t, int> pins_;
  std::unordered_map<uint64_t, uint32_t> longValueTails_;
  bool checkpointsHeld_ = false;
  uint32_t setAsideFrom_ = 0, setAsideTo_ = 0;  // pages set aside: [from, to)
  static uint64_t tailKey(format::RowPointer map) { return uint64_t{map.page} << 8 | map.row; }

  void forgetAllocationState() {
    freeScanStart_ = 0;
    setAsideFrom_ = setAsideTo_ = 0;
    released_.clear();
    releasedInStatement_.clear();
  }
  // A statement was rolled back: what it freed is live again; what earlier statements freed
  // stays free (and known to hold nothing).
  void forgetStatementAllocations() {
    freeScanStart_ = 0;
    for (uint32_t p : releasedInStatement_)
      if (p < released_.size()) released_[p] = false;
    releasedInStatement_.clear();
  }
  void beginWrite();
  void endWrite(bool ok, bool changesCatalog);
};

template <typename F>
void Database::writeStatement(bool changesCatalog, F&& change) {
  beginWrite();
  try {
    change();
  } catch (...) {
    endWrite(false, changesCatalog);
    throw;
  }
  endWrite(true, changesCatalog);
}

}  // namespace jet
