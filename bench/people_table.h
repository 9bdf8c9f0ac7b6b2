// A generated table for measuring and testing duplicate removal: `People` with fields ID
// (AutoNumber), Name TEXT(50), City TEXT(50), Amount DOUBLE, Qty LONG, When DATETIME, Note
// MEMO and Flag YESNO, written by the engine's own row inserter. The content depends only
// on the row count and the seed: about 30 % of the rows repeat the (Name, City) of an
// earlier row, some of those only nearly (other letter case, a trailing blank), some cities
// are Null or empty, Qty repeats, and a few notes are long enough for long-value pages.
#pragma once
#include <cstdint>
#include <filesystem>

namespace bench {

struct PeopleOptions {
  size_t rows = 1000000;
  uint64_t seed = 20240531;
};

// Creates the table in an existing, writable database file and fills it (one statement).
void makePeopleTable(const std::filesystem::path& file, const PeopleOptions& options);

}  // namespace bench
