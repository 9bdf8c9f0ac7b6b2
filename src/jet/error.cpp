#include "jet/error.h"

namespace jet {

int32_t errorNumber(ErrorKind kind) {
  // The low word is the Jet engine's own error code for the same condition.
  uint32_t jetCode = 0;
  switch (kind) {
    case ErrorKind::NoSuchFile: jetCode = 3024; break;       // "Could not find file"
    case ErrorKind::CannotOpenFile: jetCode = 3051; break;   // "cannot open the file"
    case ErrorKind::NotADatabase: jetCode = 3343; break;     // "Unrecognized database format"
    case ErrorKind::DamagedFile: jetCode = 3049; break;      // "database is damaged"
    case ErrorKind::Unsupported: jetCode = 3170; break;      // "Could not find installable ISAM"
    case ErrorKind::WrongPassword: jetCode = 3031; break;    // "Not a valid password"
    case ErrorKind::NoSuchTable: jetCode = 3078; break;      // "cannot find the input table"
    case ErrorKind::NoSuchColumn: jetCode = 3265; break;     // "Item not found in this collection"
    case ErrorKind::SqlSyntax: jetCode = 3000 + 142; break;  // "Syntax error"
    case ErrorKind::TableExists: jetCode = 3010; break;      // "Table already exists"
    case ErrorKind::ReadOnly: jetCode = 3027; break;         // "database is read-only"
    case ErrorKind::Locked: jetCode = 3045; break;           // "file already in use"
    case ErrorKind::DiskFull: jetCode = 3035; break;         // "System resource exceeded"
    case ErrorKind::IoError: jetCode = 3043; break;          // "Disk or network error"
    case ErrorKind::InvalidArgument: jetCode = 3001; break;  // "Invalid argument"
  }
  return static_cast<int32_t>(0x80040000u | jetCode);
}

void damaged(const std::string& what) {
  throw Error(ErrorKind::DamagedFile, "The database file is damaged: " + what + ".");
}

}  // namespace jet
