// A database file on disk: positioned reads and writes, size, sync. Errors become jet::Error
// with a description naming the path (never a password). writeAt, truncate and sync each
// count as one fault-injection step (io/fault.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace jet::io {

class File {
 public:
  enum class Mode { ReadOnly, ReadWrite };

  // Opens an existing file. NoSuchFile when it is missing, CannotOpenFile when it is a
  // folder or the system refuses it, ReadOnly when write access was asked for and denied.
  static File open(const std::filesystem::path& path, Mode mode);
  // Creates a new file; fails with CannotOpenFile if it exists already.
  static File create(const std::filesystem::path& path);

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  uint64_t size() const;
  // Reads exactly data.size() bytes at offset; bytes past the end of the file read as zero
  // and the count of bytes actually read is returned.
  size_t readAt(uint64_t offset, std::span<uint8_t> data) const;
  // As readAt, into several buffers that follow each other in the file, in one system call
  // where the system allows (a run of pages, each in a buffer of its own).
  void readAt(uint64_t offset, std::span<const std::span<uint8_t>> buffers) const;
  void writeAt(uint64_t offset, std::span<const uint8_t> data);
  // As writeAt, from several buffers that follow each other in the file, in one system call
  // where the system allows (a run of pages, each in a buffer of its own). One fault step.
  void writeAt(uint64_t offset, std::span<const std::span<const uint8_t>> buffers);
  void truncate(uint64_t size);
  void sync();
  bool writable() const { return mode_ == Mode::ReadWrite; }
  int descriptor() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  Mode mode_ = Mode::ReadOnly;
  std::filesystem::path path_;
};

}  // namespace jet::io
