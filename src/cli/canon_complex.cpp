#include "cli/canon_complex.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/canon_values.h"
#include "jet/format/attachment.h"
#include "jet/format/text.h"
#include "jet/store/complex_column.h"

namespace canon {

namespace {

// The canonical text of one field, or "null" when the item has no such field.
std::string fieldJson(const jet::ComplexItem& item, std::u16string_view name) {
  const jet::ComplexField* f = item.field(name);
  return f ? renderScalar(f->type, f->value, false) : "null";
}

// {"name":..,"type":..,"data":hex}: the file's bytes unwrapped, as the independent reader
// shows them.
std::string attachmentJson(const jet::ComplexItem& item) {
  std::string data = "null";
  if (const jet::ComplexField* f = item.field(u"FileData"))
    if (const auto* stored = std::get_if<jet::Bytes>(&f->value))
      data = jsonString(std::string_view(hex(jet::format::decodeAttachmentData(*stored))));
  return "{\"name\":" + fieldJson(item, u"FileName") + ",\"type\":" + fieldJson(item, u"FileType") +
         ",\"data\":" + data + "}";
}

// {"value":..,"date":..}: one earlier text of the memo and when it was written.
std::string versionJson(const jet::ComplexItem& item) {
  std::string value = "null", date = "null";
  for (const auto& f : item.fields) {
    if (f.type == jet::ColumnType::DateTime)
      date = renderScalar(f.type, f.value, false);
    else
      value = renderScalar(f.type, f.value, false);
  }
  return "{\"value\":" + value + ",\"date\":" + date + "}";
}

// A multi-value field's item is its one value, as a scalar of that column's type.
std::string multiValueJson(const jet::ComplexItem& item) {
  if (item.fields.empty()) return "null";
  const auto& f = item.fields.front();
  return renderScalar(f.type, f.value, false);
}

std::string itemJson(jet::ComplexKind kind, const jet::ComplexItem& item) {
  switch (kind) {
    case jet::ComplexKind::Attachment: return attachmentJson(item);
    case jet::ComplexKind::VersionHistory: return versionJson(item);
    case jet::ComplexKind::MultiValue:
    case jet::ComplexKind::Unknown: break;
  }
  return multiValueJson(item);
}

}  // namespace

struct ComplexRenderer::State {
  State(jet::Database& db, uint32_t tablePage) : reader(db, tablePage) {}
  jet::ComplexColumnReader reader;
};

ComplexRenderer::ComplexRenderer(jet::Database& db, uint32_t tablePage)
    : state_(std::make_unique<State>(db, tablePage)) {}
ComplexRenderer::~ComplexRenderer() = default;

std::string ComplexRenderer::render(const jet::format::ColumnDef& column, const jet::Value& cell) {
  if (jet::isNull(cell)) return "null";
  const auto* id = std::get_if<jet::ComplexId>(&cell);
  // A cell of a kind this engine does not know is one marker, whatever its items.
  if (!id || state_->reader.kind(column) == jet::ComplexKind::Unknown) return "\"<unsupported>\"";
  const jet::ComplexItems& items = state_->reader.items(column, *id);

  // Sorted as JavaScript sorts strings: by UTF-16 code units, which differs from UTF-8
  // byte order for characters beyond U+FFFF.
  std::vector<std::pair<std::u16string, std::string>> rendered;
  for (const auto& item : items.items) {
    std::string json = itemJson(items.kind, item);
    rendered.emplace_back(jet::format::fromUtf8(json), std::move(json));
  }
  std::sort(rendered.begin(), rendered.end());
  std::string out = "[";
  for (const auto& r : rendered) {
    if (out.size() > 1) out += ',';
    out += r.second;
  }
  return out + "]";
}

}  // namespace canon
