// ado::Variant: one field value, as the engine decoded it. The monostate alternative is the
// database null marker; text is UTF-16.
#pragma once
#include <string>

#include "jet/format/value.h"

namespace ado {

using Variant = jet::Value;

inline bool isNull(const Variant& v) { return jet::isNull(v); }

// The value as text, the way the runtime converts a field value to a string: Single to 7
// and Double to 15 significant digits, dates as "YYYY-MM-DD HH:MM:SS" rounded to the
// nearest second, True/False, binary as hex. Null gives "".
std::u16string toText(const Variant& v);

}  // namespace ado
