#include "ado/connection_string.h"

#include <algorithm>
#include <cctype>

#include "ado/error.h"

namespace ado {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

ConnectionSettings parseConnectionString(const std::string& text) {
  ConnectionSettings out;
  bool haveSource = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = part.find('=');
    if (eq == std::string::npos) continue;
    std::string key = lower(trim(part.substr(0, eq)));
    std::string value = part.substr(eq + 1);
    if (key == "provider") {
      out.provider = trim(value);
    } else if (key == "data source") {
      out.dataSource = value;
      haveSource = true;
    } else if (key == "jet oledb:database password") {
      out.password = value;
    }
  }
  std::string p = lower(out.provider);
  if (p != "microsoft.jet.oledb.4.0" && p.rfind("microsoft.ace.oledb.", 0) != 0)
    throw Error(static_cast<int32_t>(0x800A0E7Au),
                "Provider cannot be found. It may not be properly installed (\"" + out.provider + "\").");
  if (!haveSource || out.dataSource.empty())
    throw Error(static_cast<int32_t>(0x80004005u), "No database file was named in the connection string (Data Source).");
  return out;
}

}  // namespace ado
