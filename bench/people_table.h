// A generated table for measuring and testing duplicate removal: `People` with fields ID
// (AutoNumber, the primary key), Name TEXT(50), City TEXT(50), Amount DOUBLE, Qty LONG, When DATETIME, Note
// MEMO and Flag YESNO, written by the engine's own row inserter, in the shape of the
// benchmark file ../shared/bench/big1m.accdb.xz. The content depends only on the row count
// and the seed:
// - 30 % of the rows repeat the (Name, City) of a uniformly chosen earlier row; of the new
//   keys 2 % are near-duplicates of an earlier one (name upper-cased or with a trailing
//   blank) and 3 % have City Null or empty (a repeat may swap the two);
// - some names and cities are not ASCII (Müller, Иван, Zürich, Москва, 東京, ...);
// - Text and Memo fields use unicode compression, as Access makes them;
// - Note: 20 % Null, 5 % empty, 0.1 % of 1,000 to 3,000 words (long values over several
//   pages), 1.8 % of up to 250 words, the rest a few words with quotes, commas, tabs and
//   line breaks; Amount, Qty and When are sometimes Null; Qty repeats.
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
