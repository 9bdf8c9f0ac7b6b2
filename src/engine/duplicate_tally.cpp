/*
 * Builds each row's key from its comparison fields, files it in DuplicateGroups, and at the end
 * reads each survivor's key values back from the snapshot.
 */
#include "engine/duplicate_tally.h"

#include "ado/recordset.h"

namespace engine {

namespace {

int64_t identifierOf(const ado::Variant& v) {
  if (const auto* x = std::get_if<int32_t>(&v)) return *x;
  return 0;  // the run orders by a Long Integer column; the walk reads no other
}

}  // namespace

bool DuplicateTally::addRow(const ado::Recordset& walk, int64_t id, long position) {
  key_.clear();
  for (size_t k = 0; k < keyFields_; ++k) {
    ado::Variant value = walk.field(k).value();
    key_.append(keyValue_ ? keyValue_(k, value) : value);
  }
  return groups_.add(key_.packed(), position, id);
}

bool DuplicateTally::addRow(const ado::Recordset& walk) {
  // The pre-increment numbers rows from 1, matching the 1-based positions setAbsolutePosition
  // takes.
  return addRow(walk, identifierOf(walk.field(keyFields_).value()), ++position_);
}

void DuplicateTally::forEachGroup(ado::Recordset& walk, const Group& visit) {
  std::vector<ado::Variant> values(keyFields_);
  groups_.forEachGroup([&](long position, int64_t kept, std::span<const int64_t> removed) {
    // The values buffer is reused for every group, so visit can rely on it only during its call.
    walk.setAbsolutePosition(position);
    for (size_t k = 0; k < keyFields_; ++k) values[k] = walk.field(k).value();
    visit(values, kept, removed);
  });
}

}  // namespace engine
