/*
 * Shows the standard error report for a failed trapped statement and counts it.
 */
#include "shell/trap.h"

namespace shell {

void Trap::report(std::exception_ptr error) {
  ++failures_;
  Failure f = failureOf(error);
  messages_.show(standardReport(f.description, procedure_, label_), kExclamation, kErrorTitle);
}

}  // namespace shell
