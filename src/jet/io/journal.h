// The rollback journal of a database file: "<db>-journal" beside it. Before a checkpoint
// overwrites pages, their original (on-disk, encoded) images are written here and synced;
// only then is the header's commit record written and synced, so a journal whose header
// is not committed proves that no page the database held was touched (pages written ahead
// past its original length are cut off). Opening a file whose journal is committed writes
// the images back, truncates to the original length, syncs and removes the journal;
// recovery repeats safely if it is itself interrupted.
//
// Format (little-endian):
//   header, 512 bytes: "QVJOURN1" | u32 version=1 | u32 page size | u64 original length |
//                      u32 record count | u32 committed (1) | u32 salt | u32 CRC-32 of
//                      bytes 0..35 | zero padding
//   records from offset 512, each 12 + page size bytes:
//                      u32 page number | u32 salt | page bytes | u32 CRC-32 of all before
// The header is first written with committed=0; the committed header is written after
// every record has been synced. The salt ties records to this journal.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "jet/io/file.h"

namespace jet::io {

class Journal {
 public:
  static std::filesystem::path pathFor(const std::filesystem::path& dbPath);

  // Before opening a database. No journal, or one that was never committed (torn): removes
  // it (when it can) and returns false. A committed journal: restores the file and returns
  // true. Locked when another process holds the writer lock (its journal is live);
  // ReadOnly when the file needs restoring but cannot be written; DamagedFile when a
  // committed journal's records are damaged (the journal is kept). It takes the writer
  // lock itself for a moment, so call it before LockFile::acquire in the same process (a
  // LockFile already held makes it report Locked when a journal exists).
  static bool recoverIfNeeded(const std::filesystem::path& dbPath);
  // The same for a file the caller has open for writing and holds the writer lock on.
  static bool recover(File& db);

  // Starts a new journal for a file whose current length is originalLength. CannotOpenFile
  // when a journal exists already (recover first).
  Journal(const std::filesystem::path& dbPath, uint32_t pageSize, uint64_t originalLength);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();  // an uncommitted journal is removed; a committed one stays until remove()

  // Adds the original image of page n (exactly pageSize bytes).
  // Records are gathered and written a megabyte at a time (a checkpoint may journal
  // tens of thousands of pages); commit() writes what is left before it syncs.
  void add(uint32_t n, std::span<const uint8_t> image);
  // Syncs the records, writes and syncs the committed header, syncs the folder.
  void commit();
  // Makes the uncommitted header durable before pages are written past the file's original
  // length ahead of a checkpoint: a crash then cuts them off again (see recover).
  void syncHeader();
  // Removes the journal file (the checkpoint is complete) and syncs the folder.
  void remove();
  // Leaves the journal file in place when this object goes (the next open recovers it).
  void keep() { removed_ = true; }

 private:
  File file_;
  std::filesystem::path path_;
  uint32_t pageSize_;
  uint64_t originalLength_;
  uint32_t salt_;
  void flush();

  static constexpr size_t kPendingBytes = size_t{1} << 20;
  std::vector<uint8_t> pending_;  // records not yet written
  uint64_t written_ = 0;          // record bytes already in the file
  uint32_t count_ = 0;
  bool committed_ = false;
  bool removed_ = false;
};

}  // namespace jet::io
