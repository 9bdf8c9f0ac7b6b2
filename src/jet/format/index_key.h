// Index keys: the bytes an index entry sorts by. Each column contributes a segment that
// starts with a flag (7F value ascending, 80 value descending, 00 / FF NULL), encoded so
// that comparing unsigned bytes orders the values; an entry is the key followed by the row
// pointer (3-byte big-endian page, 1-byte row), so equal keys sort by row.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet::format {

using KeyBytes = std::vector<uint8_t>;

KeyBytes nullKey(bool descending);
KeyBytes byteKey(uint8_t v, bool descending);
KeyBytes integerKey(int16_t v, bool descending);
KeyBytes longKey(int32_t v, bool descending);
KeyBytes bigIntKey(int64_t v, bool descending);
KeyBytes currencyKey(Currency v, bool descending);
KeyBytes singleKey(float v, bool descending);
KeyBytes doubleKey(double v, bool descending);
KeyBytes dateTimeKey(DateTime v, bool descending);
KeyBytes booleanKey(bool v, bool descending);
KeyBytes guidKey(const Guid& v, bool descending);
KeyBytes binaryKey(std::span<const uint8_t> v, bool descending);

// The entry for a key made of these segments, pointing at a row.
KeyBytes indexEntry(std::initializer_list<KeyBytes> segments, RowPointer at);
KeyBytes indexEntry(const KeyBytes& key, RowPointer at);

// The value of a column of the row being keyed (e.g. jet::readColumn of a stored row).
using ColumnValue = std::function<Value(const ColumnDef&)>;

// The key of a row in an index of `def`. Text uses the collation of its column (Jet3: the
// value's code-page bytes). Throws Error(Unsupported) for a column type or collation we do
// not encode, and std::invalid_argument for a text value whose key Access would cut.
KeyBytes indexKeyOf(const TableDef& def, const RealIndexDef& index, const ColumnValue& valueOf,
                    const Layout& layout, uint16_t codePage);

}  // namespace jet::format
