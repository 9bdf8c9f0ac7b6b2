// ado::Connection: an open connection to one Access database file, opened from an OLE DB
// connection string. Connections to the same file in one process share one jet::Database.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ado/error.h"
#include "ado/variant.h"
#include "jet/sql/parse_cache.h"

namespace jet {
class Database;
}

namespace ado {

class Recordset;

enum ConnectMode : int { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum CursorLocation : int { adUseServer = 2, adUseClient = 3 };
enum SchemaEnum : int16_t { adSchemaTables = 20 };

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void setMode(int mode) { mode_ = mode; }
  int mode() const { return mode_; }
  void setCursorLocation(int location);
  int cursorLocation() const { return cursorLocation_; }

  // Opens the file the connection string names. Raises ado::Error: no such file, not an
  // Access database, damaged or unsupported file, wrong password, unknown provider.
  void open(const std::string& connectionString);
  // The tables schema rowset (schema 20): TABLE_NAME, TABLE_TYPE, one row per table.
  std::unique_ptr<Recordset> openSchema(int16_t schema);
  // Executes one SQL statement that changes the database (SELECT ... INTO, DELETE, DROP
  // TABLE, ALTER TABLE ... ADD COLUMN, CREATE TABLE, INSERT). Returns the rows affected.
  long execute(const std::string& sql);
  // Provider properties, e.g. "Jet OLEDB:Max Locks Per File".
  void setProperty(const std::string& name, const Variant& value);
  Variant property(const std::string& name) const;
  // Makes the changes durable (a checkpoint; errors such as a full disk are raised here)
  // and closes the connection.
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // When set, called in order with every statement text executed or opened as a recordset
  // on this connection, just before the statement runs, and with every setting that decides
  // how its rows are read or locked: "Connection CursorLocation=3" and
  // "Connection Properties(Jet OLEDB:Max Locks Per File)=1000000000" when set,
  // "Recordset CursorType=3 LockType=3 CursorLocation=2" after each recordset's statement.
  // A property whose name speaks of a password is logged without its value.
  void setCallObserver(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }
  void logCall(const std::string& call) {
    if (observer_) observer_(call);
  }

  // The engine database behind the connection (raises if not open).
  std::shared_ptr<jet::Database> database() const;

 private:
  int mode_ = adModeUnknown;
  int cursorLocation_ = adUseServer;
  std::shared_ptr<jet::Database> db_;
  std::map<std::string, Variant> properties_;
  std::function<void(const std::string&)> observer_;
  jet::sql::ParseCache parsed_;
};

}  // namespace ado
