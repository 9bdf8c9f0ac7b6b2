// OLE DB connection strings: "Key=Value;Key=Value". Keys compare case-insensitively;
// values stand as written up to the next ";", or are enclosed in double or single quotes
// (the enclosing quote doubled inside) when they hold a ";" themselves.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace ado {

struct ConnectionSettings {
  std::string provider;    // "Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0"
  std::string dataSource;  // the file path
  std::string password;    // "Jet OLEDB:Database Password"
};

// Parses a connection string. Throws ado::Error for an unknown provider or no data source.
ConnectionSettings parseConnectionString(const std::string& text);

}  // namespace ado
