// Errors of the Access engine. Every failure carries a kind, a number a program can test
// and a description a person can act on. Descriptions never contain a password.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace jet {

enum class ErrorKind {
  NoSuchFile,         // the path names no file
  CannotOpenFile,     // the file exists but the system refused it (permissions, a folder, ...)
  NotADatabase,       // the bytes are not an Access database
  DamagedFile,        // an Access database whose structures are inconsistent
  Unsupported,        // a valid file using something this engine does not handle
  WrongPassword,      // the password does not open the file
  NoSuchTable,        // a statement names a table the file does not hold
  NoSuchColumn,       // a statement names a column the table does not hold
  SqlSyntax,          // a statement that cannot be parsed
  TableExists,        // a new table's name is taken
  ReadOnly,           // the file or format cannot be written
  Locked,             // another process is writing the file
  DiskFull,           // a write failed for want of space
  IoError,            // any other failure of the operating system
  InvalidArgument,    // a caller passed something that cannot be used
};

// The number reported for a kind: a negative HRESULT-style code (0x80040000 | Jet code),
// so each kind has its own number, as a database provider would report it.
int32_t errorNumber(ErrorKind kind);

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& description)
      : std::runtime_error(description), kind_(kind) {}
  ErrorKind kind() const { return kind_; }
  int32_t number() const { return errorNumber(kind_); }

 private:
  ErrorKind kind_;
};

// Shorthand for the most common failure while decoding: the file contradicts itself.
[[noreturn]] void damaged(const std::string& what);

}  // namespace jet
