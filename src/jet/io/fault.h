// Fault injection for crash and full-disk tests. Every low-level step that changes what is
// on disk (File::writeAt, truncate, sync, a directory sync, removing a journal) first calls
// fault::step(). Steps are counted from the last arm()/reset(); when the armed step comes,
// the step is replaced by the armed action: Fail throws as if the system call had failed
// with `err` (ENOSPC becomes DiskFull), Exit calls _exit(kExitStatus) before the step,
// TearAndExit writes the first half of a write and then exits (a torn write).
//
// Without a call to arm(), the environment is read once: QUORVANE_FAULT_AT=N arms step N,
// QUORVANE_FAULT_ACTION=exit|tear|enospc|eio picks the action (default exit). Unarmed, a
// step costs one relaxed atomic increment. Not for production use by callers.
#pragma once
#include <cstdint>

namespace jet::io::fault {

enum class Action { None, Fail, Exit, TearAndExit };
inline constexpr int kExitStatus = 77;

// Arms the nth step from now (1-based) and resets the count.
void arm(uint64_t n, Action action, int err = 5 /* EIO */);
// Disarms and resets the count.
void reset();
// Steps taken since the last arm()/reset().
uint64_t steps();

// Called before a step. Returns 0 to go ahead; an errno value to fail with (Fail); for
// TearAndExit on a write returns -1: write half, then call exitNow().
int step();
[[noreturn]] void exitNow();

}  // namespace jet::io::fault
