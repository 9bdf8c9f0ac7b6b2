// What the *_roundtrip_test programs share: every fixture the engine can open, each local
// table (user and system) with its definition, and a readable first difference of two byte
// strings.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "support/fixtures.h"

namespace roundtrip {

struct OpenFixture {
  std::string name;
  std::shared_ptr<jet::Database> db;
};

// Every fixture, each opened with its password.
inline std::vector<OpenFixture> openAllFixtures() {
  std::vector<OpenFixture> out;
  for (const auto& rel : testsupport::allFixtureDatabases()) {
    jet::Database::Options o;
    o.password = jet::format::fromUtf8(testsupport::fixturePassword(rel));
    out.push_back({rel, jet::Database::open(testsupport::fixture(rel), o)});
  }
  return out;
}

struct TableRef {
  std::u16string name;
  uint32_t tdefPage = 0;
  bool system = false;
};

// The local tables of the catalog (Type 1), system tables included.
inline std::vector<TableRef> localTables(jet::Database& db) {
  std::vector<TableRef> out;
  for (const auto& e : db.catalog().entries()) {
    if (e.type != jet::kObjLocalTable) continue;
    out.push_back({e.name, e.tdefPage(), (e.flags & (jet::kFlagEngineSystem | jet::kFlagAccessSystem)) != 0});
  }
  return out;
}

inline std::string hexAround(jet::format::ByteSpan b, size_t at) {
  std::string s;
  size_t from = at >= 8 ? at - 8 : 0;
  for (size_t i = from; i < b.size() && i < at + 8; ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    s += (i == at ? "[" : "") + std::string(buf) + (i == at ? "]" : "") + " ";
  }
  return s;
}

// Empty when equal, else where and how the bytes first differ.
inline std::string firstDifference(jet::format::ByteSpan expected, jet::format::ByteSpan actual) {
  size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i)
    if (expected[i] != actual[i])
      return "at " + std::to_string(i) + ": stored " + hexAround(expected, i) + "| encoded " + hexAround(actual, i);
  if (expected.size() != actual.size())
    return "length: stored " + std::to_string(expected.size()) + ", encoded " + std::to_string(actual.size());
  return {};
}

inline std::string where(const OpenFixture& f, const TableRef& t) {
  return f.name + " table " + jet::format::toUtf8(t.name) + " (TDEF " + std::to_string(t.tdefPage) + ")";
}

}  // namespace roundtrip
