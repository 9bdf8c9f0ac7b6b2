// Trap: the error trap of one handler. Each labelled statement runs through it; when one
// fails, the standard error report naming the procedure and the label is shown (and
// dismissed) and the handler goes on with its next statement. Nothing is undone.
//
//   Trap trap(messages, "Form1.PushButton3_Click");
//   auto tables = trap.value(100, [&] { return GetTableNames(path, cs, messages); });
//   if (trap.test(102, [&] { return !tables || !*tables; })) { trap.step(104, ...); return; }
//
// A failing test() answers true, so the handler enters the block the test guards.
#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "shell/error_report.h"
#include "shell/messages.h"

namespace shell {

class Trap {
 public:
  Trap(Messages& messages, std::string procedure) : messages_(messages), procedure_(std::move(procedure)) {}

  // Runs a statement; reports its failure. True when it succeeded.
  template <typename F>
  bool step(int label, F&& statement) {
    label_ = label;
    try {
      inject();
      std::forward<F>(statement)();
      return true;
    } catch (...) {
      report(std::current_exception());
      return false;
    }
  }

  // Runs a statement that yields a value; no value when it failed (and was reported).
  template <typename F>
  auto value(int label, F&& statement) -> std::optional<std::invoke_result_t<F>> {
    label_ = label;
    try {
      inject();
      return std::forward<F>(statement)();
    } catch (...) {
      report(std::current_exception());
      return std::nullopt;
    }
  }

  // Evaluates a condition; a condition that fails is reported and counts as true.
  template <typename F>
  bool test(int label, F&& condition) {
    label_ = label;
    try {
      inject();
      return static_cast<bool>(std::forward<F>(condition)());
    } catch (...) {
      report(std::current_exception());
      return true;
    }
  }

  // The label of the last statement reached (0 before the first).
  int label() const { return label_; }
  // How many reports this trap has shown.
  int failures() const { return failures_; }
  const std::string& procedure() const { return procedure_; }

  // For tests: a function called with the procedure and label before every statement of
  // every trap; what it throws counts as that statement's failure. Empty by default.
  using FaultInjector = std::function<void(const std::string& procedure, int label)>;
  static void setFaultInjector(FaultInjector injector) { injector_() = std::move(injector); }

 private:
  void report(std::exception_ptr error);
  void inject() const {
    if (injector_()) injector_()(procedure_, label_);
  }
  static FaultInjector& injector_() {
    static FaultInjector injector;
    return injector;
  }

  Messages& messages_;
  std::string procedure_;
  int label_ = 0;
  int failures_ = 0;
};

}  // namespace shell
