#include "engine/judged_ahead.h"

#include <algorithm>
#include <array>

#include "ado/recordset.h"
#include "engine/row_key.h"

namespace engine {

JudgedAhead::JudgedAhead(const ado::Recordset& walk, size_t keyFields, SeenKeys& seen)
    : walk_(walk), keyFields_(keyFields), seen_(seen), rows_(static_cast<size_t>(std::max(walk.recordCount(), 0L))) {
  verdicts_.resize(rows_);
  thread_ = std::thread([this] { judge(); });
}

JudgedAhead::~JudgedAhead() { stop(); }

void JudgedAhead::judge() {
  // Each row's key is made kLookahead rows before it is looked up, and its slots in the set
  // prefetched then: the lookup finds them in the cache instead of waiting on memory.
  constexpr size_t kLookahead = 16;
  struct Pending {
    KeptKey key;
    bool made = false;  // false: the row's fields could not be read
  };
  std::array<Pending, kLookahead> ring;
  RowKey key;
  auto make = [&](size_t row) {
    Pending& p = ring[row % kLookahead];
    p.made = false;
    try {
      // The key exactly as the walk builds it from the same row's fields.
      key.clear();
      for (size_t k = 0; k < keyFields_; ++k) {
        // A text goes into the key as append() puts it there, decoded in place.
        if (!key.appendTextWith([&](std::u16string& out) { return walk_.snapshotTextAppend(row, k, out); }))
          key.append(walk_.snapshotValue(row, k));
      }
      SeenKeys::encode(key.packed(), p.key);
      p.made = true;
      seen_.prefetch(p.key);
    } catch (...) {
      // Left to the walk, which reads the row under its trap and reports what fails.
    }
  };
  for (size_t row = 0; row < std::min(rows_, kLookahead); ++row) make(row);
  for (size_t row = 0; row < rows_; ++row) {
    if (stopping_.load(std::memory_order_relaxed)) return;
    Pending& p = ring[row % kLookahead];
    Verdict verdict = kUnjudged;
    if (p.made) {
      try {
        verdict = seen_.addIfNew(p.key) ? kNew : kDuplicate;
      } catch (...) {
        // As above: no memory for the key; the walk takes over from this row.
      }
    }
    verdicts_[row] = verdict;
    done_.store(row + 1, std::memory_order_release);
    if (verdict == kUnjudged) return;
    if (row + kLookahead < rows_) make(row + kLookahead);
  }
}

std::optional<bool> JudgedAhead::duplicate(size_t row) {
  if (!running() || row >= rows_) return std::nullopt;
  // The thread has less to do per row than the walk: a wait here is short and rare.
  while (done_.load(std::memory_order_acquire) <= row) std::this_thread::yield();
  switch (verdicts_[row]) {
    case kNew: return false;
    case kDuplicate: return true;
    default: return std::nullopt;
  }
}

void JudgedAhead::stopAt(size_t row) {
  if (!running()) return;
  stop();
  // The thread added the key of each new row, in row order; those of `row` and after go.
  size_t judged = std::min({row, rows_, done_.load(std::memory_order_acquire)});
  size_t kept = static_cast<size_t>(std::count(verdicts_.begin(), verdicts_.begin() + static_cast<ptrdiff_t>(judged), kNew));
  seen_.keepFirst(kept);
}

void JudgedAhead::stop() {
  stopping_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

}  // namespace engine
