// Tokens of the SQL the engine accepts: words, [bracketed] and `quoted` names, numbers,
// 'strings', and punctuation.
#pragma once
#include <string>
#include <vector>

namespace jet::sql {

struct Token {
  enum class Kind { Word, Name, Number, String, Symbol, End } kind = Kind::End;
  std::u16string text;  // names without their brackets; symbols as written
  size_t offset = 0;    // in the statement, for error messages
};

// Splits a statement into tokens. Throws SqlSyntax for an unclosed name or string.
std::vector<Token> tokenize(std::u16string_view sql);

}  // namespace jet::sql
