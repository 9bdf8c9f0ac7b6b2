/*
 * Implements ado::Connection over a shared engine database. open parses the connection string,
 * opens the file through Database::openShared and keeps the handle, and every later call that
 * needs the file goes through database(), which raises while the connection is closed. Engine
 * failures come back as ado::Error through translateErrors. Statements are parsed through the
 * connection's own parse cache before they run, and settings are reported to the call observer.
 * close gives up the handle and checkpoints it, so the same object can be opened again afterwards.
 */
#include "ado/connection.h"

#include <algorithm>
#include <cctype>

#include "ado/connection_string.h"
#include "ado/recordset.h"
#include "jet/format/text.h"
#include "jet/sql/executor.h"
#include "jet/sql/statement.h"
#include "jet/store/database.h"

namespace ado {

namespace {

constexpr int32_t kNotOpen = static_cast<int32_t>(0x800A0E78u);  // adErrObjectClosed

// Each byte is passed to tolower as unsigned char, because tolower on a negative char value is
// undefined.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

Connection::~Connection() = default;

void Connection::open(const std::string& connectionString) {
  // The already-open check comes before any parsing, so a second open leaves the current database
  // in place.
  if (db_) throw Error(static_cast<int32_t>(0x800A0E79u), "The connection is already open.");
  ConnectionSettings s = parseConnectionString(connectionString);
  // Provider names compare case-insensitively, so "MICROSOFT.JET.OLEDB.4.0" counts as the Jet
  // provider too.
  bool jetProvider = lower(s.provider) == "microsoft.jet.oledb.4.0";
  translateErrors([&] {
    jet::Database::Options o;
    o.password = jet::format::fromUtf8(s.password);
    auto db = jet::Database::openShared(s.dataSource, o);
    if (jetProvider && jet::format::isAce(db->version()))
      throw jet::Error(jet::ErrorKind::NotADatabase,
                       "Unrecognized database format '" + s.dataSource +
                           "': the Jet 4.0 provider cannot open Access 2007 and later files; use the ACE provider.");
    // db_ is set only after the version check, so a file the provider refuses leaves the
    // connection closed, and the local handle drops its share on the way out.
    db_ = std::move(db);
  });
}

std::shared_ptr<jet::Database> Connection::database() const {
  if (!db_) throw Error(kNotOpen, "Operation is not allowed when the connection is closed.");
  return db_;
}

std::unique_ptr<Recordset> Connection::openSchema(int16_t schema) {
  // Asking for the database first makes a closed connection report that it is closed before an
  // unsupported schema number is reported.
  auto db = database();
  if (schema != adSchemaTables)
    throw Error(static_cast<int32_t>(0x800A0CB3u), "This schema rowset is not supported (" + std::to_string(schema) + ").");
  return translateErrors([&] { return Recordset::tablesSchema(*db); });
}

void Connection::setCursorLocation(int location) {
  cursorLocation_ = location;
  logCall("Connection CursorLocation=" + std::to_string(location));
}

long Connection::execute(const std::string& sql) {
  auto db = database();
  logCall(sql);
  return translateErrors([&] { return jet::sql::execute(*db, parsed_.parse(sql)); });
}

void Connection::setProperty(const std::string& name, const Variant& value) {
  // Called only for its check: properties can be set only while the connection is open, and the
  // returned handle is discarded.
  database();
  // Names are stored lower-cased, so reads and writes find one entry whatever their case; setting
  // a name again replaces its value.
  properties_[lower(name)] = value;
  const bool secret = lower(name).find("password") != std::string::npos;
  logCall("Connection Properties(" + name + ")" + (secret ? std::string() : "=" + jet::format::toUtf8(toText(value))));
}

Variant Connection::property(const std::string& name) const {
  // Reading a property needs no open connection; an unknown name gives an empty Variant.
  auto it = properties_.find(lower(name));
  return it == properties_.end() ? Variant{} : it->second;
}

void Connection::close() {
  if (!db_) throw Error(kNotOpen, "Operation is not allowed when the connection is closed.");
  // Whatever the statements changed becomes durable now, and a failure to write it is
  // reported here (the database's destructor could only swallow it).
  auto db = std::move(db_);
  // db_ is emptied before the checkpoint, so the connection counts as closed even when the
  // checkpoint raises.
  translateErrors([&] { db->checkpoint(); });
}

}  // namespace ado
