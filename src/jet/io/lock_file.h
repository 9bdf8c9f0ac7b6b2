// Writer exclusion. A writing connection holds an exclusive, non-blocking flock() on the
// database file for as long as it writes, and keeps the Access lock file "<base>.ldb"
// (.mdb, .mde) or "<base>.laccdb" (.accdb, .accde) beside it, holding one 64-byte record:
// 32 bytes machine name, 32 bytes user name, NUL-padded. The lock file is removed when the
// LockFile goes away. flock() locks belong to one open file, so a second LockFile on the
// same database fails even within one process; share one Database per file instead.
//
// An existing lock file is trusted as "in use" (Access may have it open from another
// computer on a shared folder, where no advisory lock is visible) unless it is stale and
// ours: no process holds our flock on it and every record in it names this machine and
// this user. Options::ignoreForeignLockFile lets a user who confirmed take it over anyway.
#pragma once
#include <filesystem>
#include <string>

namespace jet::io {

class LockFile {
 public:
  struct Options {
    bool ignoreForeignLockFile = false;
  };

  // Locked: "The database '<name>' is in use by another program; close it there and try
  // again." ReadOnly/CannotOpenFile/IoError when the lock file cannot be created.
  static LockFile acquire(const std::filesystem::path& dbPath, const Options& options);
  static LockFile acquire(const std::filesystem::path& dbPath) { return acquire(dbPath, Options{}); }
  // "<base>.ldb" or "<base>.laccdb".
  static std::filesystem::path lockPathFor(const std::filesystem::path& dbPath);

  LockFile() = default;
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();  // removes the lock file, then releases both locks

  bool held() const { return dbFd_ >= 0; }

 private:
  void release() noexcept;

  int dbFd_ = -1;
  int lockFd_ = -1;
  std::filesystem::path lockPath_;
};

// Throws Locked: "The database '<file name>' is in use by another program; close it there
// and try again."
[[noreturn]] void throwLocked(const std::filesystem::path& dbPath);

}  // namespace jet::io
