#include "jet/io/lock_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "jet/error.h"

namespace jet::io {

namespace {

constexpr size_t kNameSize = 32;
constexpr size_t kRecordSize = 2 * kNameSize;

std::string machineName() {
  std::array<char, 256> buf{};
  if (::gethostname(buf.data(), buf.size() - 1) != 0) return "localhost";
  return buf.data();
}

std::string userName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return "Admin";  // what Access writes when no one is logged on to the workgroup
}

std::array<uint8_t, kRecordSize> ourRecord() {
  std::array<uint8_t, kRecordSize> r{};
  std::string m = machineName(), u = userName();
  std::memcpy(r.data(), m.data(), std::min(m.size(), kNameSize));
  std::memcpy(r.data() + kNameSize, u.data(), std::min(u.size(), kNameSize));
  return r;
}

// A lock file left behind by ourselves (this machine, this user) after a crash; any other
// record may be a live Access session on another computer sharing the folder.
bool onlyOurRecords(int fd) {
  std::vector<uint8_t> content;
  std::array<uint8_t, 4096> buf{};
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(content.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.insert(content.end(), buf.begin(), buf.begin() + n);
  }
  if (content.size() % kRecordSize != 0) return false;
  auto ours = ourRecord();
  for (size_t at = 0; at < content.size(); at += kRecordSize)
    if (!std::equal(ours.begin(), ours.end(), content.begin() + static_cast<std::ptrdiff_t>(at))) return false;
  return true;
}

[[noreturn]] void failLockFile(const std::filesystem::path& lockPath, int err) {
  if (err == EACCES || err == EROFS || err == EPERM)
    throw Error(ErrorKind::ReadOnly, "Cannot create the lock file '" + lockPath.string() +
                                         "': the folder is read-only, so the database cannot be changed.");
  throw Error(err == ENOSPC ? ErrorKind::DiskFull : ErrorKind::IoError,
              "Cannot create the lock file '" + lockPath.string() + "': " + std::strerror(err) + ".");
}

}  // namespace

void throwLocked(const std::filesystem::path& dbPath) {
  throw Error(ErrorKind::Locked, "The database '" + dbPath.filename().string() +
                                     "' is in use by another program; close it there and try again.");
}

std::filesystem::path LockFile::lockPathFor(const std::filesystem::path& dbPath) {
  std::string ext = dbPath.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto p = dbPath;
  p.replace_extension(ext == ".accdb" || ext == ".accde" || ext == ".accdr" ? ".laccdb" : ".ldb");
  return p;
}

LockFile LockFile::acquire(const std::filesystem::path& dbPath, const Options& options) {
  LockFile lf;
  lf.dbFd_ = ::open(dbPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (lf.dbFd_ < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) throw Error(ErrorKind::NoSuchFile, "Could not find the file '" + dbPath.string() + "'.");
    throw Error(ErrorKind::CannotOpenFile, "Cannot open the file '" + dbPath.string() + "': " + std::strerror(err) + ".");
  }
  if (::flock(lf.dbFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throwLocked(dbPath);  // lf's destructor closes the descriptor
    throw Error(ErrorKind::IoError, "Cannot lock the file '" + dbPath.string() + "': " + std::strerror(errno) + ".");
  }

  auto lockPath = lockPathFor(dbPath);
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    lf.lockFd_ = fd;  // closed by lf if we refuse; lockPath_ stays empty so it is not removed
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) throwLocked(dbPath);
    if (!options.ignoreForeignLockFile && !onlyOurRecords(fd)) throwLocked(dbPath);
    if (::ftruncate(fd, 0) != 0) failLockFile(lockPath, errno);
  } else {
    if (errno != ENOENT) failLockFile(lockPath, errno);
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) throwLocked(dbPath);  // someone created it just now
      failLockFile(lockPath, errno);
    }
    lf.lockFd_ = fd;
    lf.lockPath_ = lockPath;  // ours from here on: remove it if anything below fails
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) throwLocked(dbPath);
  }
  lf.lockPath_ = lockPath;
  auto rec = ourRecord();
  if (::pwrite(fd, rec.data(), rec.size(), 0) != static_cast<ssize_t>(rec.size())) failLockFile(lockPath, errno);
  return lf;
}

LockFile::LockFile(LockFile&& other) noexcept
    : dbFd_(std::exchange(other.dbFd_, -1)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      lockPath_(std::exchange(other.lockPath_, {})) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    release();
    dbFd_ = std::exchange(other.dbFd_, -1);
    lockFd_ = std::exchange(other.lockFd_, -1);
    lockPath_ = std::exchange(other.lockPath_, {});
  }
  return *this;
}

LockFile::~LockFile() { release(); }

void LockFile::release() noexcept {
  // Remove the lock file while we still hold the database lock, so that the next writer,
  // who must take the database lock first, never finds our lock file.
  if (lockFd_ >= 0) {
    if (!lockPath_.empty()) ::unlink(lockPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
  }
  lockPath_.clear();
  if (dbFd_ >= 0) {
    ::close(dbFd_);
    dbFd_ = -1;
  }
}

}  // namespace jet::io
