#include "shell/error_report.h"

#include <stdexcept>

#include "ado/error.h"
#include "jet/error.h"

namespace shell {

namespace {
// A run-time failure with no number of its own (VB's "Application-defined or object-defined
// error").
constexpr int32_t kGenericNumber = 1004;
}  // namespace

Failure failureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ado::Error& e) {
    return {e.description(), e.number()};
  } catch (const jet::Error& e) {
    return {e.what(), e.number()};
  } catch (const std::bad_alloc&) {
    return {"Out of memory", 7};
  } catch (const std::exception& e) {
    return {e.what(), kGenericNumber};
  } catch (...) {
    return {"Application-defined or object-defined error", kGenericNumber};
  }
}

std::string qualifiedName(const std::string& procedure) {
  // The build date is part of the name, not a date: it never follows the clock or locale.
  return "in Vellmark11/7/2013." + procedure + " ";
}

std::string standardReport(const std::string& description, const std::string& procedure, int label) {
  return description + "\r\n" + qualifiedName(procedure) + "at line " + std::to_string(label) + "\r\r" +
         "Please email screenshot of this message to " + kSupportAddress;
}

std::string shortReport(const Failure& failure) {
  return failure.description + " (Error Number = " + std::to_string(failure.number) + ")";
}

}  // namespace shell
