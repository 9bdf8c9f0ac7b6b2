/*
 * Builds the walk's key lazily: note() records consecutive leading fields of one snapshot row, and
 * append() or packed() reads those fields into the key first.
 */
#include "engine/walk_key.h"

#include "ado/recordset.h"

namespace engine {

bool WalkKey::note(size_t row, size_t field) {
  if (noted_ == 0 && field == 0) row_ = row;
  else if (noted_ == 0 || row != row_ || field != noted_) return false;
  ++noted_;
  return true;
}

void WalkKey::append(const ado::Recordset* walk, const ado::Variant& value) {
  readNoted(walk);
  key_.append(value);
}

const std::u16string& WalkKey::packed(const ado::Recordset* walk) {
  readNoted(walk);
  return key_.packed();
}

void WalkKey::readNoted(const ado::Recordset* walk) {
  const size_t noted = noted_;
  // Cleared before reading, so a later call never appends the same fields twice.
  noted_ = 0;
  for (size_t i = 0; i < noted; ++i) key_.append(walk->snapshotValue(row_, i));
}

}  // namespace engine
