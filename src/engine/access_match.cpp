/*
 * Builds comparison values for --match access. accessFieldMatches finds, for each field, the sort
 * order and code page of the table's text or memo column. accessMatchValue turns a text or null
 * value into its index key, so values that have the same key compare equal. A field with no such
 * column keeps an empty order, and its values pass through unchanged.
 */
#include "engine/access_match.h"

#include <stdexcept>

#include "ado/error.h"
#include "db/values.h"
#include "jet/format/table_def.h"
#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"

namespace engine {

namespace {

constexpr int32_t kNoKeyCodes = -2147217887;  // DB_E_ERRORSOCCURRED, as other refusals of the engine
constexpr size_t kChunk = 255;                // the code units one index key counts

// The key of one piece of text; a piece whose key would be longer than an index key may be
// is keyed in halves (a single code unit always fits).
void appendKey(std::u16string_view text, const FieldMatch& match, std::u16string& out) {
  try {
    std::vector<uint8_t> key;
    // General97 keys are made from the text's code-page bytes; other orders take the UTF-16 text.
    if (*match.order == jet::format::SortOrder::General97) {
      auto bytes = jet::format::encodeCodePageText(text, match.codePage);
      key = jet::format::encodeTextKey97(std::string(bytes.begin(), bytes.end()), false);
    } else {
      key = jet::format::encodeTextKey(text, *match.order, false);
    }
    out.append(key.begin(), key.end());
  } catch (const std::invalid_argument&) {
    appendKey(text.substr(0, text.size() / 2), match, out);
    appendKey(text.substr(text.size() / 2), match, out);
  }
}

}  // namespace

std::vector<FieldMatch> accessFieldMatches(jet::Database& db, const std::string& table,
                                           const std::vector<std::string>& fields) {
  const auto* entry = db.catalog().findTable(jet::format::fromUtf8(table));
  if (!entry) throw ado::Error(kNoKeyCodes, "The database has no table named \"" + table + "\".");
  auto def = db.tableDef(entry->tdefPage());
  std::vector<FieldMatch> out;
  for (const auto& field : fields) {
    FieldMatch m;
    for (const auto& c : def->columns) {
      if (!db::SameTableName(c.name, jet::format::fromUtf8(field))) continue;
      // A matching column that is not text or memo leaves the order empty, so that field is
      // compared exactly.
      if (c.type() != jet::ColumnType::Text && c.type() != jet::ColumnType::Memo) break;
      m.order = jet::format::sortOrderFor(db.layout().jet3, c.collation.langId, c.collation.version);
      if (!m.order) {
        throw ado::Error(kNoKeyCodes, "The field \"" + field + "\" has a sort order (language " +
                                          std::to_string(c.collation.langId) +
                                          ") whose keys this program does not know: --match access cannot compare it; "
                                          "use --match exact.");
      }
      // A column code page of 0 falls back to the database's.
      m.codePage = c.codePage ? c.codePage : db.codePage();
      break;
    }
    // Every field gets an entry, even one with no matching column, so the result stays aligned
    // with fields by index.
    out.push_back(m);
  }
  return out;
}

ado::Variant accessMatchValue(const ado::Variant& value, const FieldMatch& match) {
  if (!match.order) return value;
  std::u16string text;
  // A null value goes on as empty text, so null and "" get the same key; any other non-text value
  // is returned as it is.
  if (const auto* t = std::get_if<std::u16string>(&value)) {
    text = *t;
  } else if (!std::holds_alternative<std::monostate>(value)) {
    return value;
  }
  std::u16string key;
  // The at == 0 test gives empty text one pass. 600 units are keyed as 255, 255 and 90.
  for (size_t at = 0; at < text.size() || at == 0; at += kChunk) {
    appendKey(std::u16string_view(text).substr(at, kChunk), match, key);
  }
  // Each key byte becomes one UTF-16 code unit of the result.
  return ado::Variant{key};
}

}  // namespace engine
