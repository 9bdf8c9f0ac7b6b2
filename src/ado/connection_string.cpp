/*
 * Parses a connection string part by part. Each part is a key up to the first "=" and a value
 * either up to the next ";" or enclosed in quotes. Only the provider, data source and password
 * keys are kept, a later part with the same key overwriting an earlier one, and every other key is
 * read past and dropped. After the loop, a provider of a known family and a non-empty data source
 * are required.
 */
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
  // Only spaces and tabs are trimmed; an all-blank string becomes empty.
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
  while (pos < text.size()) {
    size_t eq = text.find('=', pos);
    size_t semi = text.find(';', pos);
    // A ";" before the next "=" means this part has no "=": for "foo;Provider=x" the "foo" part is
    // skipped and parsing resumes after its ";".
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A part without "=" says nothing.
      if (semi == std::string::npos) break;
      pos = semi + 1;
      continue;
    }
    // Keys are trimmed and lower-cased; unquoted values keep their blanks, except the provider,
    // which is trimmed below.
    std::string key = lower(trim(text.substr(pos, eq - pos)));
    std::string value;
    pos = eq + 1;
    // Traced: Data Source="a;""b""" gives the value a;"b", with the ";" kept and each doubled
    // quote turned into one.
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
      // A quoted value runs to the matching quote; a doubled quote stands for itself.
      char quote = text[pos++];
      bool closed = false;
      while (pos < text.size()) {
        char c = text[pos++];
        if (c != quote) {
          value += c;
        } else if (pos < text.size() && text[pos] == quote) {
          value += quote;
          ++pos;
        } else {
          closed = true;
          break;
        }
      }
      if (!closed)
        throw Error(static_cast<int32_t>(0x80004005u), "The connection string has a quoted value without its closing quote.");
      // Only blanks may follow the closing quote before the next ";" or the end of the text.
      size_t next = text.find(';', pos);
      if (!trim(text.substr(pos, next == std::string::npos ? std::string::npos : next - pos)).empty())
        throw Error(static_cast<int32_t>(0x80004005u), "The connection string has text after a quoted value.");
      pos = next == std::string::npos ? text.size() : next + 1;
    } else {
      size_t end = text.find(';', pos);
      if (end == std::string::npos) end = text.size();
      value = text.substr(pos, end - pos);
      // For the last part pos becomes text.size() + 1, which ends the loop.
      pos = end + 1;
    }
    if (key == "provider") {
      out.provider = trim(value);
    } else if (key == "data source") {
      out.dataSource = value;
      // An empty Data Source still sets haveSource, but it is rejected by the empty check after
      // the loop.
      haveSource = true;
    } else if (key == "jet oledb:database password") {
      out.password = value;
    }
  }
  std::string p = lower(out.provider);
  // rfind at position 0 is a prefix test, so an ACE provider with any version suffix is accepted.
  if (p != "microsoft.jet.oledb.4.0" && p.rfind("microsoft.ace.oledb.", 0) != 0)
    throw Error(static_cast<int32_t>(0x800A0E7Au),
                "Provider cannot be found. It may not be properly installed (\"" + out.provider + "\").");
  if (!haveSource || out.dataSource.empty())
    throw Error(static_cast<int32_t>(0x80004005u), "No database file was named in the connection string (Data Source).");
  return out;
}

}  // namespace ado
