// Ordering of values for ORDER BY: NULL first, numbers by value, text by code unit
// (case-insensitive first, then exact, so that equal words stay together).
#pragma once
#include <optional>

#include "jet/format/value.h"

namespace jet::sql {

// Negative, zero or positive as a sorts before, with or after b.
int compareValues(const Value& a, const Value& b);

}  // namespace jet::sql
