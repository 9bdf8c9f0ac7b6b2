#include "engine/row_key.h"

namespace engine {

void RowKey::append(const ado::Variant& value) {
  // Texts (the usual comparison fields) go in as they are, without a copy of the value.
  if (const auto* text = std::get_if<std::u16string>(&value)) {
    appendText(*text);
  } else if (ado::isNull(value)) {
    appendText({});
  } else {
    appendText(ado::toText(value));
  }
}

void RowKey::appendText(std::u16string_view text) {
  appendTextWith([text](std::u16string& out) {
    out += text;
    return true;
  });
}

}  // namespace engine
