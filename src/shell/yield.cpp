/*
 * Limits event processing: yieldToEvents runs pending Qt events only once kYieldInterval has
 * passed since the last yield that ran them.
 */
#include "shell/yield.h"

#include <QCoreApplication>

namespace shell {

namespace {
std::chrono::steady_clock::time_point lastYield{};
}

bool yieldDue() {
  auto now = std::chrono::steady_clock::now();
  if (now - lastYield < kYieldInterval) return false;
  lastYield = now;
  return true;
}

void processPendingEvents() { QCoreApplication::processEvents(); }

void yieldToEvents() {
  if (yieldDue()) processPendingEvents();
}

}  // namespace shell
