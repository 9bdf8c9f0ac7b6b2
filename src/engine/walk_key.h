// The walk's key while rows are judged ahead (judged_ahead.h): the walk does not need the
// key of a row the thread has judged unless one of its steps fails, so appending a field of
// a static recordset's row may only note it, and the fields are read from the snapshot when
// the key is used. A row the thread read without fault reads alike here later; the key
// then holds exactly what appending each field at once would have made.
#pragma once
#include <cstddef>
#include <string>

#include "engine/row_key.h"

namespace ado {
class Recordset;
}

namespace engine {

class WalkKey {
 public:
  void clear() {
    key_.clear();
    noted_ = 0;
  }
  // Notes field `field` of snapshot row `row` as appended, without reading it; false when
  // it cannot be noted (not the next field of the row noted so far): append() it instead.
  bool note(size_t row, size_t field);
  // Appends a value read now (after the fields noted so far). `walk` is the recordset the
  // fields were noted from; it is read only when there are noted fields.
  void append(const ado::Recordset* walk, const ado::Variant& value);
  // The key, with every noted field read from `walk`'s snapshot.
  const std::u16string& packed(const ado::Recordset* walk);

 private:
  void readNoted(const ado::Recordset* walk);

  RowKey key_;
  size_t row_ = 0;    // the snapshot row of the noted fields
  size_t noted_ = 0;  // fields 0 .. noted_-1 of row_ follow key_
};

}  // namespace engine
