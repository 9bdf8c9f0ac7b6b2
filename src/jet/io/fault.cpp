#include "jet/io/fault.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace jet::io::fault {

namespace {

std::atomic<uint64_t> count{0};
std::atomic<uint64_t> armedAt{0};  // 0: not armed
std::atomic<int> armedAction{0};
std::atomic<int> armedErr{EIO};
std::once_flag envOnce;

// The environment arms a fault in a whole process, so that a test can crash a child
// program (the command-line tool) at a chosen step without a special build.
void setArmed(uint64_t n, Action action, int err) {
  armedErr = err;
  armedAction = static_cast<int>(action);
  count = 0;
  armedAt = n;
}

void readEnvironment() {
  const char* at = std::getenv("QUORVANE_FAULT_AT");
  if (!at || !*at) return;
  uint64_t n = std::strtoull(at, nullptr, 10);
  if (n == 0) return;
  Action a = Action::Exit;
  int err = EIO;
  if (const char* what = std::getenv("QUORVANE_FAULT_ACTION")) {
    if (std::strcmp(what, "tear") == 0) a = Action::TearAndExit;
    if (std::strcmp(what, "enospc") == 0) a = Action::Fail, err = ENOSPC;
    if (std::strcmp(what, "eio") == 0) a = Action::Fail, err = EIO;
  }
  setArmed(n, a, err);
}

}  // namespace

void arm(uint64_t n, Action action, int err) {
  std::call_once(envOnce, [] {});  // an explicit arm wins over the environment
  setArmed(n, action, err);
}

void reset() {
  std::call_once(envOnce, [] {});
  armedAt = 0;
  armedAction = 0;
  count = 0;
}

uint64_t steps() { return count.load(std::memory_order_relaxed); }

int step() {
  std::call_once(envOnce, readEnvironment);
  uint64_t n = count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n != armedAt.load(std::memory_order_relaxed)) return 0;
  switch (static_cast<Action>(armedAction.load())) {
    case Action::None:
      return 0;
    case Action::Fail:
      return armedErr.load();
    case Action::Exit:
      exitNow();
    case Action::TearAndExit:
      return -1;
  }
  return 0;
}

void exitNow() { ::_exit(kExitStatus); }

}  // namespace jet::io::fault
