/*
 * Turns SQL text into a flat token list in one left-to-right pass. Whitespace is skipped, and the
 * first character of each token picks its kind: [ or ` opens a name, a quote opens a string, a
 * digit (or a dot before a digit) opens a number, a word character opens a word, and anything else
 * is a symbol. The list always ends with an End token whose offset is the text's length.
 */
#include "jet/sql/lexer.h"

#include "jet/error.h"

namespace jet::sql {

namespace {

bool isWordChar(char16_t c) {
  // Any code unit above 0x7F counts as a word character, so non-ASCII characters join words rather
  // than becoming symbols.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c > 0x7F;
}

[[noreturn]] void syntax(const std::string& what) {
  throw Error(ErrorKind::SqlSyntax, "Syntax error in the SQL statement: " + what + ".");
}

}  // namespace

std::vector<Token> tokenize(std::u16string_view s) {
  std::vector<Token> out;
  out.reserve(16);
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      ++i;
      continue;
    }
    Token t;
    t.offset = i;
    if (c == u'[' || c == u'`') {
      char16_t close = c == u'[' ? u']' : u'`';
      // Names have no escape: the first closing character ends the name, so "[a]b]" gives the name
      // "a", then the word "b" and the symbol "]".
      size_t end = s.find(close, i + 1);
      if (end == std::u16string_view::npos) syntax("a name is not closed");
      t.kind = Token::Kind::Name;
      t.text = std::u16string(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == u'\'' || c == u'"') {
      t.kind = Token::Kind::String;
      size_t j = i + 1;
      for (;;) {
        if (j >= s.size()) syntax("a text value is not closed");
        if (s[j] == c) {
          // Two quote characters in a row stand for one, so 'it''s' yields it's; the other kind of
          // quote inside is plain text.
          if (j + 1 < s.size() && s[j + 1] == c) {  // doubled quote
            t.text.push_back(c);
            j += 2;
            continue;
          }
          break;
        }
        t.text.push_back(s[j++]);
      }
      i = j + 1;
    } else if ((c >= u'0' && c <= u'9') || (c == u'.' && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9')) {
      t.kind = Token::Kind::Number;
      size_t j = i;
      while (j < s.size() && ((s[j] >= u'0' && s[j] <= u'9') || s[j] == u'.')) ++j;
      t.text = std::u16string(s.substr(i, j - i));
      i = j;
    } else if (isWordChar(c)) {
      t.kind = Token::Kind::Word;
      size_t j = i;
      while (j < s.size() && isWordChar(s[j])) ++j;
      t.text = std::u16string(s.substr(i, j - i));
      i = j;
    } else {
      t.kind = Token::Kind::Symbol;
      // Only <=, >= and <> are joined; every other symbol, including a lone < or =, is one
      // character.
      if ((c == u'<' || c == u'>') && i + 1 < s.size() && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>'))) {
        t.text = std::u16string(s.substr(i, 2));
        i += 2;
      } else {
        t.text = std::u16string(1, c);
        ++i;
      }
    }
    out.push_back(std::move(t));
  }
  Token end;
  end.offset = s.size();
  out.push_back(end);
  return out;
}

}  // namespace jet::sql
