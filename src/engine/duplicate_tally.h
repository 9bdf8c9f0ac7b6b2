// What a walk over the rows meets, for --dry-run and --report: each row's key (built from its
// comparison fields as the run builds it, through the same match) goes into DuplicateGroups;
// at the end the groups are handed out with their survivor's key values, read back from the
// walk's snapshot, so no value is held twice.
#pragma once
#include <functional>
#include <span>
#include <vector>

#include "ado/variant.h"
#include "engine/duplicate_groups.h"
#include "engine/row_key.h"

namespace ado {
class Recordset;
}

namespace engine {

class DuplicateTally {
 public:
  using KeyValue = std::function<ado::Variant(size_t field, const ado::Variant& value)>;
  using Group = std::function<void(const std::vector<ado::Variant>& key, int64_t kept, std::span<const int64_t> removed)>;

  // The walk's first `keyFields` fields are the comparison fields; `keyValue` (optional) is
  // the match's stand-in for a value.
  DuplicateTally(size_t keyFields, KeyValue keyValue) : keyFields_(keyFields), keyValue_(std::move(keyValue)) {}

  // The walk's current row, with its identifier and its 1-based position in the walk's
  // snapshot: true when its key was met before.
  bool addRow(const ado::Recordset& walk, int64_t id, long position);
  // The same for a walk that visits its snapshot in order, the identifier in the field just
  // after the comparison fields (the run's walk).
  bool addRow(const ado::Recordset& walk);

  long rows() const { return groups_.rows(); }
  long duplicates() const { return groups_.duplicates(); }

  // Every group with duplicates, by its survivor's identifier, with the survivor's values of
  // the comparison fields (read back from `walk`, the snapshot the rows came from).
  void forEachGroup(ado::Recordset& walk, const Group& visit);

 private:
  size_t keyFields_;
  KeyValue keyValue_;
  DuplicateGroups groups_;
  RowKey key_;
  long position_ = 0;
};

}  // namespace engine
