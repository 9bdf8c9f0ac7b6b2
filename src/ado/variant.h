// ado::Variant: one field value, as the engine decoded it. The monostate alternative is the
// database null marker; text is UTF-16.
#pragma once
#include <string>

#include "jet/format/value.h"

namespace ado {

using Variant = jet::Value;

inline bool isNull(const Variant& v) { return jet::isNull(v); }

// The value as text, the way ADO converts a field value to a string (numbers in their
// shortest form, dates as "YYYY-MM-DD HH:MM:SS", binary as hex). Null gives "".
std::u16string toText(const Variant& v);

}  // namespace ado
