/*
 * Writes the dedupe report as it goes, choosing CSV or JSON once from the path's extension. The
 * constructor opens the file, begin writes the header (the JSON object's run fields, or the CSV
 * header line), group appends one line per duplicate group, and finish ends the file and checks
 * the stream. Calls must come in that order. first_ records whether any group has been written
 * yet, which decides the JSON separators and closing.
 */
#include "cli/dedupe_report.h"

#include <algorithm>
#include <stdexcept>

#include "cli/canon_values.h"
#include "jet/format/text.h"

namespace cli {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Quotes a field that holds a comma, quote, CR or LF, or that starts or ends with a space, and
// doubles inner quotes: a"b is written as "a""b".
std::string csvField(const std::string& text) {
  bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
               (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Key values reach the report as UTF-8 through ado::toText, in both forms.
std::string textOf(const ado::Variant& v) { return jet::format::toUtf8(ado::toText(v)); }

}  // namespace

bool isReportName(const std::string& path) {
  std::string l = lower(path);
  return endsWith(l, ".csv") || endsWith(l, ".json");
}

ReportFile::ReportFile(const std::string& path, Header header)
    : path_(path), header_(std::move(header)), json_(endsWith(lower(path), ".json")), out_(path, std::ios::binary) {
  if (!out_) throw std::runtime_error("cannot write the report file " + path);
}

void ReportFile::begin(const std::string& identifier) {
  if (json_) {
    out_ << "{\"table\":" << canon::jsonString(std::string_view(header_.table)) << ",\"fields\":[";
    for (size_t i = 0; i < header_.fields.size(); ++i) out_ << (i ? "," : "") << canon::jsonString(std::string_view(header_.fields[i]));
    // An empty identifier is written as JSON null, and any other identifier as a JSON string.
    out_ << "],\"identifier\":" << (identifier.empty() ? "null" : canon::jsonString(std::string_view(identifier)))
         << ",\"match\":" << canon::jsonString(std::string_view(header_.match))
         << ",\"keep\":" << canon::jsonString(std::string_view(header_.keep)) << ",\"dry_run\":" << (header_.dryRun ? "true" : "false")
         << ",\"groups\":[";
  } else {
    for (const auto& f : header_.fields) out_ << csvField(f) << ",";
    out_ << "kept,removed\n";
  }
}

void ReportFile::group(const std::vector<ado::Variant>& key, int64_t kept, std::span<const int64_t> removed) {
  if (json_) {
    // The first group starts on a new line after "["; each later group is preceded by a comma and
    // a new line.
    out_ << (first_ ? "\n" : ",\n") << "{\"key\":[";
    for (size_t i = 0; i < key.size(); ++i) {
      out_ << (i ? "," : "");
      // Only the JSON form tells a null key value apart, as null; the CSV form passes every value
      // through textOf.
      if (std::holds_alternative<std::monostate>(key[i])) {
        out_ << "null";
      } else {
        out_ << canon::jsonString(std::string_view(textOf(key[i])));
      }
    }
    out_ << "],\"kept\":" << kept << ",\"removed\":[";
    for (size_t i = 0; i < removed.size(); ++i) out_ << (i ? "," : "") << removed[i];
    out_ << "]}";
  } else {
    for (const auto& v : key) out_ << csvField(textOf(v)) << ",";
    out_ << kept << ",";
    // Space separators keep all removed identifiers in one CSV field: a group keeping 4 and
    // removing 7 and 9 ends in "4,7 9".
    for (size_t i = 0; i < removed.size(); ++i) out_ << (i ? " " : "") << removed[i];
    out_ << "\n";
  }
  first_ = false;
}

void ReportFile::finish() {
  // With no groups the JSON ends in "groups":[]}; otherwise the closing bracket goes on its own
  // line.
  if (json_) out_ << (first_ ? "" : "\n") << "]}\n";
  out_.close();
  // The stream is checked after close, so a failed write anywhere, the final flush included,
  // raises here.
  if (!out_) throw std::runtime_error("the report file " + path_ + " could not be written whole");
}

}  // namespace cli
