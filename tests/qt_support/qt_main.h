// The Qt Test programs: each test class registers itself with QUORVANE_QT_TEST(Class) at
// the start of a line; the program runs them all, or with "--class Name" that one alone
// (ctest runs each class as its own test).
#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qtsupport {

using Factory = std::function<std::unique_ptr<QObject>()>;
std::vector<std::pair<std::string, Factory>>& registry();

template <typename T>
bool registerTest(const char* name) {
  registry().emplace_back(name, [] { return std::make_unique<T>(); });
  return true;
}

}  // namespace qtsupport

#define QUORVANE_QT_TEST(Class) static const bool registered_##Class = qtsupport::registerTest<Class>(#Class);
