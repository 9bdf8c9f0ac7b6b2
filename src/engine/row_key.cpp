#include "engine/row_key.h"

#include "db/values.h"

namespace engine {

void RowKey::append(const ado::Variant& value) {
  std::u16string text = ado::toText(db::NullToDefault(value, ado::Variant{std::u16string{}}));
  auto n = static_cast<uint32_t>(text.size());
  packed_.push_back(static_cast<char16_t>(n >> 16));
  packed_.push_back(static_cast<char16_t>(n & 0xFFFF));
  packed_ += text;
}

}  // namespace engine
