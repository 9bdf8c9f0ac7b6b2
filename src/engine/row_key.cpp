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
  auto n = static_cast<uint32_t>(text.size());
  packed_.push_back(static_cast<char16_t>(n >> 16));
  packed_.push_back(static_cast<char16_t>(n & 0xFFFF));
  packed_ += text;
}

}  // namespace engine
