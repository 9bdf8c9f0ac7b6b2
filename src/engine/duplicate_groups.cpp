/*
 * Groups rows by key in walk order. The first row of a key is kept, and a group record is made
 * only when that key's first duplicate arrives. Removed rows are sorted by group to hand each
 * group its range.
 */
#include "engine/duplicate_groups.h"

#include <algorithm>

namespace engine {

bool DuplicateGroups::add(const std::u16string& key, long position, int64_t id) {
  ++rows_;
  // try_emplace leaves an existing entry untouched, so the first row's position and identifier
  // stay the survivor's.
  auto [it, inserted] = keys_.try_emplace(key, Key{position, id, -1});
  if (inserted) return false;
  Key& first = it->second;
  if (first.group < 0) {
    first.group = static_cast<int32_t>(groups_.size());
    groups_.push_back(first);
  }
  removed_.emplace_back(first.group, id);
  return true;
}

void DuplicateGroups::forEachGroup(
    const std::function<void(long position, int64_t kept, std::span<const int64_t> removed)>& visit) {
  keys_.clear();  // the keys are no longer needed: free them before the report is written
  std::sort(removed_.begin(), removed_.end());
  std::vector<size_t> start(groups_.size() + 1, removed_.size());
  // Once sorted by group, start[g] is group g's first index and start[size] the end. For example,
  // [(0,7),(0,9),(1,3)] gives {0,2,3}.
  for (size_t i = removed_.size(); i-- > 0;) start[static_cast<size_t>(removed_[i].first)] = i;
  std::vector<int32_t> order(groups_.size());
  for (size_t g = 0; g < order.size(); ++g) order[g] = static_cast<int32_t>(g);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return groups_[static_cast<size_t>(a)].id < groups_[static_cast<size_t>(b)].id;
  });
  std::vector<int64_t> ids;
  for (int32_t g : order) {
    auto u = static_cast<size_t>(g);
    ids.clear();
    for (size_t i = start[u]; i < start[u + 1]; ++i) ids.push_back(removed_[i].second);
    visit(groups_[u].position, groups_[u].id, ids);
  }
}

}  // namespace engine
