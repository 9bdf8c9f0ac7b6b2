/*
 * Wraps a POSIX descriptor for positioned reads and writes of one database file. open and create
 * turn system errors into jet::Error kinds, and failIo maps the errno of a failed read, write,
 * resize or flush to DiskFull or IoError with a message naming the path. Reads and writes loop
 * until the whole request has moved, retrying on EINTR. The vectored forms use preadv/pwritev,
 * with skipDone advancing past buffers that were already transferred. Each writeAt, truncate and
 * sync first asks fault::step whether to go ahead, fail with an injected errno, or exit.
 */
#include "jet/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "jet/error.h"
#include "jet/io/fault.h"

namespace jet::io {

namespace {

[[noreturn]] void failIo(const std::filesystem::path& path, const char* action, int err) {
  // ENOSPC and EDQUOT both count as a full disk; every other errno is an IoError.
  ErrorKind kind = err == ENOSPC || err == EDQUOT ? ErrorKind::DiskFull : ErrorKind::IoError;
  std::string text = std::string("Cannot ") + action + " the file '" + path.string() + "': " + std::strerror(err) + ".";
  if (kind == ErrorKind::DiskFull) text += " Free some disk space and try again.";
  throw Error(kind, text);
}

// After a vectored read or write that moved `done` bytes from parts[first] on (a short one:
// a signal, the end of the file, a full disk on the way): the parts are cut to what is left.
// Returns the first part with bytes left.
size_t skipDone(std::vector<iovec>& parts, size_t first, size_t done) {
  while (first < parts.size() && done > 0) {
    // Example: parts of 4096 and 4096 bytes with done 6000 empty the first part and advance the
    // second by 1904, leaving 2192 bytes, so 1 is returned.
    size_t take = std::min(done, parts[first].iov_len);
    parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + take;
    parts[first].iov_len -= take;
    done -= take;
    if (parts[first].iov_len == 0) ++first;
  }
  while (first < parts.size() && parts[first].iov_len == 0) ++first;
  return first;
}

}  // namespace

File File::open(const std::filesystem::path& path, Mode mode) {
  struct stat st {};
  // stat runs first so that a missing file and a folder are reported apart, since a read-only open
  // of a folder can succeed.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw Error(ErrorKind::NoSuchFile, "Could not find the file '" + path.string() + "'.");
    throw Error(ErrorKind::CannotOpenFile, "Cannot open the file '" + path.string() + "': " + std::strerror(errno) + ".");
  }
  if (!S_ISREG(st.st_mode))
    throw Error(ErrorKind::CannotOpenFile, "'" + path.string() + "' is not a file.");
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
  int flags = (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    int err = errno;
    // A refused write access becomes ReadOnly, which Journal::recoverIfNeeded catches to reopen
    // the file read-only.
    if (mode == Mode::ReadWrite && (err == EACCES || err == EROFS || err == EPERM))
      throw Error(ErrorKind::ReadOnly, "The file '" + path.string() + "' is read-only; it cannot be changed.");
    throw Error(ErrorKind::CannotOpenFile, "Cannot open the file '" + path.string() + "': " + std::strerror(err) + ".");
  }
  File f;
  f.fd_ = fd;
  f.mode_ = mode;
  f.path_ = path;
  return f;
}

File File::create(const std::filesystem::path& path) {
  // O_EXCL makes the open fail when the file exists, so an existing file is never taken over.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST) throw Error(ErrorKind::CannotOpenFile, "The file '" + path.string() + "' exists already.");
    failIo(path, "create", err);
  }
  File f;
  f.fd_ = fd;
  f.mode_ = Mode::ReadWrite;
  f.path_ = path;
  return f;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), mode_(other.mode_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // Without the self-move guard, the descriptor would be closed and then kept.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

uint64_t File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) failIo(path_, "examine", errno);
  return static_cast<uint64_t>(st.st_size);
}

size_t File::readAt(uint64_t offset, std::span<uint8_t> data) const {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      failIo(path_, "read", errno);
    }
    // A return of 0 from pread is the end of the file; the rest of the buffer is zeroed below.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // Example: a 4096-byte read where 1000 bytes remain returns 1000, and the last 3096 bytes read
  // as zero.
  if (done < data.size()) std::memset(data.data() + done, 0, data.size() - done);
  return done;
}

void File::readAt(uint64_t offset, std::span<const std::span<uint8_t>> buffers) const {
  std::vector<iovec> parts;
  parts.reserve(buffers.size());
  for (auto b : buffers) parts.push_back({b.data(), b.size()});
  size_t first = 0;  // the first part not yet read whole
  while (first < parts.size()) {
    // Runs longer than 1024 buffers take several calls, each continuing at the advanced offset.
    int count = static_cast<int>(std::min<size_t>(parts.size() - first, 1024));  // Linux takes 1024 at most
    ssize_t n = ::preadv(fd_, parts.data() + first, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      failIo(path_, "read", errno);
    }
    if (n == 0) break;
    // preadv reads at the offset given, not at the file position, so the offset must move by what
    // was read.
    offset += static_cast<uint64_t>(n);
    first = skipDone(parts, first, static_cast<size_t>(n));
  }
  // Zeroes from the cut point of the first partly filled part through every later part.
  for (; first < parts.size(); ++first) std::memset(parts[first].iov_base, 0, parts[first].iov_len);
}

void File::writeAt(uint64_t offset, std::span<const uint8_t> data) {
  // The step comes before any byte is written, so an injected failure leaves the file untouched.
  int injected = fault::step();
  if (injected > 0) failIo(path_, "write", injected);
  if (injected < 0) {  // a torn write: half of it reaches the file, then the process dies
    size_t half = data.size() / 2;
    if (::pwrite(fd_, data.data(), half, static_cast<off_t>(offset)) < 0) {}
    fault::exitNow();
  }
  size_t done = 0;
  // pwrite may write fewer bytes than asked; the loop continues from done until all are written.
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      failIo(path_, "write", errno);
    }
    done += static_cast<size_t>(n);
  }
}

void File::writeAt(uint64_t offset, std::span<const std::span<const uint8_t>> buffers) {
  std::vector<iovec> parts;
  parts.reserve(buffers.size());
  size_t total = 0;
  for (auto b : buffers) {
    // iovec names its buffer without const; writev only reads it.
    parts.push_back({const_cast<uint8_t*>(b.data()), b.size()});
    total += b.size();
  }
  // The whole vectored write counts as one fault step, taken before any byte is written.
  int injected = fault::step();
  if (injected > 0) failIo(path_, "write", injected);
  if (injected < 0) {  // a torn write: half of it reaches the file, then the process dies
    // Example: two buffers of 4096 bytes give a total of 8192 and a half of 4096, so only the
    // first buffer is written before the exit.
    for (size_t i = 0, written = 0; i < buffers.size() && written < total / 2; ++i) {
      size_t take = std::min(buffers[i].size(), total / 2 - written);
      if (::pwrite(fd_, buffers[i].data(), take, static_cast<off_t>(offset + written)) < 0) break;
      written += take;
    }
    fault::exitNow();
  }
  size_t first = 0;  // the first part not yet written whole
  while (first < parts.size()) {
    int count = static_cast<int>(std::min<size_t>(parts.size() - first, 1024));  // Linux takes 1024 at most
    ssize_t n = ::pwritev(fd_, parts.data() + first, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      failIo(path_, "write", errno);
    }
    offset += static_cast<uint64_t>(n);
    first = skipDone(parts, first, static_cast<size_t>(n));
  }
}

void File::truncate(uint64_t size) {
  // TearAndExit has nothing to tear here, so it exits before resizing.
  if (int injected = fault::step()) {
    if (injected < 0) fault::exitNow();
    failIo(path_, "resize", injected);
  }
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) failIo(path_, "resize", errno);
}

void File::sync() {
  if (int injected = fault::step()) {
    if (injected < 0) fault::exitNow();
    failIo(path_, "flush", injected);
  }
  // Journal::commit relies on this fsync to put every record on disk before the header that marks
  // them committed.
  if (::fsync(fd_) != 0) failIo(path_, "flush", errno);
}

}  // namespace jet::io
