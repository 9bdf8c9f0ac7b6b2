// The walk's rows judged on a second thread, ahead of the walk. Whether a row repeats the
// key of an earlier row depends only on the keys of the rows before it, and a static
// recordset's rows are all in memory when the walk starts: a thread of its own can read
// each row's key and look it up in the set of seen keys (the lookups are cache misses in a
// table larger than the caches) while the walk sends its deletes.
//
// The walk still reads every key field under its trap; it takes this thread's verdict for a
// row only while its own steps for the row go as they would without it. When one does not
// (a step fails, the thread could not read the row), stopAt() stops the thread and gives the
// set back as the walk left it before that row, and the walk goes on alone.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "engine/seen_keys.h"

namespace ado {
class Recordset;
}

namespace engine {

class JudgedAhead {
 public:
  // Starts judging the rows of `walk`, a static recordset whose first `keyFields` fields are
  // the comparison fields, into `seen`, which the walk must leave alone until stopAt().
  JudgedAhead(const ado::Recordset& walk, size_t keyFields, SeenKeys& seen);
  ~JudgedAhead();  // stops the thread; the set keeps every key it added
  JudgedAhead(const JudgedAhead&) = delete;
  JudgedAhead& operator=(const JudgedAhead&) = delete;

  // Whether row `row` (0-based, in walk order) repeats an earlier row's key, waiting for the
  // thread to get there; nothing when the thread could not judge it. Rows are asked in order.
  std::optional<bool> duplicate(size_t row);
  // Stops the thread and forgets the keys it added for row `row` and after: the set then
  // holds the keys of the new rows before `row`, as if the walk had added them itself.
  void stopAt(size_t row);
  bool running() const { return thread_.joinable(); }

 private:
  enum Verdict : uint8_t { kNew = 1, kDuplicate = 2, kUnjudged = 3 };
  void judge();
  void stop();

  const ado::Recordset& walk_;
  size_t keyFields_;
  SeenKeys& seen_;
  size_t rows_;
  std::vector<uint8_t> verdicts_;   // per row, written by the thread before it counts the row done
  std::atomic<size_t> done_{0};     // rows judged (or the row it could not judge, plus one)
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace engine
