#include "jet/io/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "jet/error.h"
#include "jet/io/fault.h"
#include "jet/io/lock_file.h"

namespace jet::io {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderChecked = 36;  // bytes covered by the header CRC

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t get64(const uint8_t* p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }

uint32_t crc(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n)));
}

struct Header {
  uint32_t pageSize = 0;
  uint64_t originalLength = 0;
  uint32_t count = 0;
  uint32_t salt = 0;
  bool committed = false;  // false also for a header that is torn or not ours
  bool valid = false;      // ours and whole (its checksum holds); set by decodeHeader only
};

std::vector<uint8_t> encodeHeader(const Header& h) {
  std::vector<uint8_t> b(kHeaderSize, 0);
  std::memcpy(b.data(), kMagic, 8);
  put32(&b[8], kVersion);
  put32(&b[12], h.pageSize);
  put64(&b[16], h.originalLength);
  put32(&b[24], h.count);
  put32(&b[28], h.committed ? 1 : 0);
  put32(&b[32], h.salt);
  put32(&b[36], crc(b.data(), kHeaderChecked));
  return b;
}

Header decodeHeader(const File& f) {
  Header h;
  std::vector<uint8_t> b(kHeaderSize);
  if (f.readAt(0, b) < kHeaderChecked + 4) return h;
  if (std::memcmp(b.data(), kMagic, 8) != 0 || get32(&b[8]) != kVersion) return h;
  if (get32(&b[36]) != crc(b.data(), kHeaderChecked)) return h;
  h.pageSize = get32(&b[12]);
  h.originalLength = get64(&b[16]);
  h.count = get32(&b[24]);
  h.salt = get32(&b[32]);
  h.valid = true;
  h.committed = get32(&b[28]) == 1 && h.pageSize >= 512 && h.pageSize <= 65536;
  return h;
}

size_t recordSize(uint32_t pageSize) { return 12 + static_cast<size_t>(pageSize); }

// A removed or created directory entry reaches the disk only when the folder is synced.
void syncFolder(const std::filesystem::path& file) {
  if (int injected = fault::step()) {
    if (injected < 0) fault::exitNow();
    throw Error(injected == ENOSPC ? ErrorKind::DiskFull : ErrorKind::IoError,
                "Cannot flush the folder of '" + file.string() + "': " + std::strerror(injected) + ".");
  }
  auto dir = file.parent_path();
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // some systems refuse to open folders; the entry is then as durable as it gets
  ::fsync(fd);
  ::close(fd);
}

[[noreturn]] void failRemove(const std::filesystem::path& path, int err) {
  throw Error(err == ENOSPC ? ErrorKind::DiskFull : ErrorKind::IoError,
              "Cannot remove the journal '" + path.string() + "': " + std::strerror(err) + ".");
}

// Removing the journal is the moment a checkpoint (or a recovery) is complete.
void removeJournalFile(const std::filesystem::path& path) {
  if (int injected = fault::step()) {
    if (injected < 0) fault::exitNow();
    failRemove(path, injected);
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) failRemove(path, errno);
  // Past the unlink the file is consistent whatever happens; a folder sync that fails only
  // means a power cut could bring the journal back, which then rolls the file back to the
  // equally consistent state before. So it cannot fail the checkpoint.
  try {
    syncFolder(path);
  } catch (const Error&) {
  }
}

[[noreturn]] void damagedJournal(const std::filesystem::path& path, const std::string& what) {
  throw Error(ErrorKind::DamagedFile, "The journal '" + path.string() + "' that should repair the database is damaged (" +
                                          what + "); it was left in place.");
}

}  // namespace

std::filesystem::path Journal::pathFor(const std::filesystem::path& dbPath) {
  auto p = dbPath;
  p += "-journal";
  return p;
}

bool Journal::recover(File& db) {
  auto path = pathFor(db.path());
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  Header h;
  {
    File j = File::open(path, File::Mode::ReadOnly);
    h = decodeHeader(j);
    if (h.committed) {
      // Check every record before writing any, so that a damaged journal changes nothing.
      size_t rs = recordSize(h.pageSize);
      if (j.size() < kHeaderSize + static_cast<uint64_t>(h.count) * rs) damagedJournal(path, "it is too short");
      std::vector<uint8_t> rec(rs);
      for (uint32_t i = 0; i < h.count; ++i) {
        j.readAt(kHeaderSize + static_cast<uint64_t>(i) * rs, rec);
        if (get32(&rec[4]) != h.salt || get32(&rec[rs - 4]) != crc(rec.data(), rs - 4))
          damagedJournal(path, "record " + std::to_string(i) + " fails its checksum");
      }
      if (!db.writable())
        throw Error(ErrorKind::ReadOnly, "The database '" + db.path().filename().string() +
                                             "' was left half-written by a program that stopped; open it once with "
                                             "write access to repair it.");
      for (uint32_t i = 0; i < h.count; ++i) {
        j.readAt(kHeaderSize + static_cast<uint64_t>(i) * rs, rec);
        uint32_t n = get32(&rec[0]);
        db.writeAt(static_cast<uint64_t>(n) * h.pageSize, std::span<const uint8_t>(rec).subspan(8, h.pageSize));
      }
      db.truncate(h.originalLength);
      db.sync();
    }
  }
  if (!h.committed) {
    // Never committed: no page the file held was touched. Pages written ahead past its
    // original length (Pager::writeAhead) may be there: they are cut off. A folder we cannot
    // change keeps the stale journal, which is harmless: it will be recognised as torn again.
    if (h.valid && db.writable() && db.size() > h.originalLength) {
      db.truncate(h.originalLength);
      db.sync();
    }
    if (::unlink(path.c_str()) == 0) syncFolder(path);
    return false;
  }
  removeJournalFile(path);
  return true;
}

bool Journal::recoverIfNeeded(const std::filesystem::path& dbPath) {
  std::error_code ec;
  if (!std::filesystem::exists(pathFor(dbPath), ec)) return false;
  File db;
  try {
    db = File::open(dbPath, File::Mode::ReadWrite);
  } catch (const Error& e) {
    if (e.kind() != ErrorKind::ReadOnly) throw;
    db = File::open(dbPath, File::Mode::ReadOnly);
  }
  // A journal is live while its writer holds the lock; only an abandoned one is ours to use.
  if (::flock(db.descriptor(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throwLocked(dbPath);
    throw Error(ErrorKind::IoError, "Cannot lock the file '" + dbPath.string() + "': " + std::strerror(errno) + ".");
  }
  return recover(db);  // closing db releases the lock
}

Journal::Journal(const std::filesystem::path& dbPath, uint32_t pageSize, uint64_t originalLength)
    : path_(pathFor(dbPath)), pageSize_(pageSize), originalLength_(originalLength) {
  std::random_device rd;
  salt_ = rd() ^ static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  file_ = File::create(path_);
  try {
    Header h{pageSize_, originalLength_, 0, salt_, false};
    file_.writeAt(0, encodeHeader(h));
  } catch (...) {
    ::unlink(path_.c_str());
    throw;
  }
}

Journal::~Journal() {
  if (!committed_ && !removed_) ::unlink(path_.c_str());
}

void Journal::add(uint32_t n, std::span<const uint8_t> image) {
  if (image.size() != pageSize_) throw Error(ErrorKind::InvalidArgument, "a journal image has the wrong size");
  size_t rs = recordSize(pageSize_);
  size_t at = pending_.size();
  pending_.resize(at + rs);
  uint8_t* rec = pending_.data() + at;
  put32(rec, n);
  put32(rec + 4, salt_);
  std::memcpy(rec + 8, image.data(), pageSize_);
  put32(rec + rs - 4, crc(rec, rs - 4));
  ++count_;
  if (pending_.size() >= kPendingBytes) flush();
}

void Journal::syncHeader() { file_.sync(); }

void Journal::flush() {
  if (pending_.empty()) return;
  file_.writeAt(kHeaderSize + written_, pending_);
  written_ += pending_.size();
  pending_.clear();
}

void Journal::commit() {
  flush();
  file_.sync();  // every record is on disk before the header can say so
  Header h{pageSize_, originalLength_, count_, salt_, true};
  file_.writeAt(0, encodeHeader(h));
  committed_ = true;  // from here on the journal may describe a half-written database
  file_.sync();
  syncFolder(path_);
}

void Journal::remove() {
  file_ = File();
  removeJournalFile(path_);
  removed_ = true;
}

}  // namespace jet::io
