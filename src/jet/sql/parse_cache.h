// Parsing a run of statements that differ only in a trailing number: "delete from `T` where
// `ID`=17", then =18, =19, ... (a walk sends one such statement per row it removes). The
// last DELETE whose condition's value is the number its text ends with is kept with the
// text before that number; a statement that is that text followed by digits alone is the
// kept one with those digits as its value, with no need to lex and parse it again. Any
// other text is parsed in full.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "jet/sql/statement.h"

namespace jet::sql {

class ParseCache {
 public:
  // What parse() gives for this UTF-8 text (and throws what it throws), valid until the next
  // call: the kept DELETE is handed out with its value changed in place, not copied.
  const Statement& parse(std::string_view utf8);

 private:
  std::string prefix_;           // the kept DELETE's text before its trailing digits
  std::optional<Delete> kept_;
  Statement last_;               // what the last call gave
  bool lastIsKept_ = false;      // last_ is the kept DELETE (with some number)
};

}  // namespace jet::sql
