// The groups of duplicate rows a walk meets: which row of each group survives and which rows
// go. Rows are added in walk order; the first row of a key is its group's survivor. Each key is held once (with its survivor's identifier and place in the
// walk); the rows that go are held as identifiers only, so a report can be written group by
// group at the end without holding its text.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class DuplicateGroups {
 public:
  // A row of the walk, in walk order: its key, its identifier and where to find it again
  // (its position in the walk's snapshot). True when an earlier row had the key: the row goes.
  bool add(const std::u16string& key, long position, int64_t id);

  long rows() const { return rows_; }
  long duplicates() const { return static_cast<long>(removed_.size()); }

  // Each group that has duplicates, by its survivor's identifier: the survivor's position
  // and identifier, and the identifiers of the rows that go, in ascending order. The keys are
  // freed first.
  void forEachGroup(const std::function<void(long position, int64_t kept, std::span<const int64_t> removed)>& visit);

 private:
  struct Key {
    long position = 0;
    int64_t id = 0;
    int32_t group = -1;  // index into groups_ once the key has a duplicate
  };
  std::unordered_map<std::u16string, Key> keys_;
  std::vector<Key> groups_;                          // in the order their first duplicate came
  std::vector<std::pair<int32_t, int64_t>> removed_;  // group, identifier of a row that goes
  long rows_ = 0;
};

}  // namespace engine
