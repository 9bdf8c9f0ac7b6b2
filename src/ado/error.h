// ado::Error: what every failing Connection or Recordset call raises, with the provider's
// description and a negative number, as ADO reports errors.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ado {

class Error : public std::runtime_error {
 public:
  Error(int32_t number, const std::string& description) : std::runtime_error(description), number_(number) {}
  int32_t number() const { return number_; }
  std::string description() const { return what(); }

 private:
  int32_t number_;
};

// Runs f, turning engine errors into ado::Error.
template <typename F>
auto translateErrors(F&& f) -> decltype(f());

}  // namespace ado

#include "jet/error.h"

namespace ado {
template <typename F>
auto translateErrors(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const jet::Error& e) {
    throw Error(e.number(), e.what());
  }
}
}  // namespace ado
