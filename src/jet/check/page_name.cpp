/*
 * Formats a page number for findings, as "page 12".
 */
#include "jet/check/checks.h"

#include <string>

namespace jet::check {

std::string pageName(uint32_t page) { return "page " + std::to_string(page); }

}  // namespace jet::check
