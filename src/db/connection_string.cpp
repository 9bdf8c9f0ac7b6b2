/*
 * Builds OLE DB connection strings, quoting values that would otherwise change the string's
 * meaning.
 */
#include "db/connection_string.h"

#include <algorithm>
#include <cctype>

namespace db {

std::string connectionStringValue(const std::string& value) {
  bool risky = value.find(';') != std::string::npos || (!value.empty() && (value[0] == '"' || value[0] == '\''));
  if (!risky) return value;
  // Prefer the quote the value does not hold, so that it stays readable.
  char quote = value.find('"') == std::string::npos || value.find('\'') != std::string::npos ? '"' : '\'';
  std::string out(1, quote);
  for (char c : value) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

std::string BuildConnectionString(const std::string& path, const std::string& password) {
  // A path shorter than five characters is compared whole. "x.ACCDB" picks ACE; "x.mdb" picks Jet.
  std::string tail = path.size() >= 5 ? path.substr(path.size() - 5) : path;
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string prefix = tail == "accdb" ? "Provider=Microsoft.ACE.OLEDB.12.0;Data Source="
                                       : "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=";
  // An empty password still gives the clause, with an empty value.
  return prefix + connectionStringValue(path) + ";JET OLEDB:Database Password=" + connectionStringValue(password);
}

}  // namespace db
