// The texts of the error report every trapping handler shows when a statement fails. Both
// forms are built here and nowhere else.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

namespace shell {

inline constexpr const char* kErrorTitle = "Application Error";
inline constexpr const char* kSupportAddress = "support@quorvane.org";

// What a failure reports: the failing component's own description and its number
// (database errors are negative).
struct Failure {
  std::string description;
  int32_t number = 0;
};

// The failure an exception stands for: ado::Error and jet::Error keep their description and
// number; any other exception gets its what() text and a generic number.
Failure failureOf(std::exception_ptr error);

// "in Vellmark11/7/2013.<object>.<procedure> " for a procedure named "<object>.<procedure>".
std::string qualifiedName(const std::string& procedure);

// The standard form: description, CR LF, qualified name, "at line ", the label, CR CR and
// the request to e-mail a screenshot to the support address.
std::string standardReport(const std::string& description, const std::string& procedure, int label);

// The short form of the table enumeration: "<description> (Error Number = <number>)".
std::string shortReport(const Failure& failure);

}  // namespace shell
