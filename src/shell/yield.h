// Yielding to the event loop: the one way long loops let windows repaint and input be
// handled. Pending events run at most once every kYieldInterval, so a loop may yield once
// per row or field at next to no cost.
#pragma once
#include <chrono>

namespace shell {

inline constexpr std::chrono::milliseconds kYieldInterval{5};

// True, and the interval restarted, when the last yield that ran events is at least
// kYieldInterval ago.
bool yieldDue();
// Processes pending events now.
void processPendingEvents();
// Processes pending events when a yield is due.
void yieldToEvents();

}  // namespace shell
