// The OLE DB connection string for a database path and its password: the ACE provider when
// the path's last five characters are "accdb" in any case, Jet 4.0 otherwise. The password
// clause is always present.
#pragma once
#include <string>

namespace db {

std::string BuildConnectionString(const std::string& path, const std::string& password);

// A value as it may stand in a connection string: unchanged, unless it holds a ";" or
// begins with a quote, which would change the string's meaning; such a value is enclosed in
// quotes, with the enclosing quote doubled inside.
std::string connectionStringValue(const std::string& value);

}  // namespace db
