#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/sql/lexer.h"
#include "jet/sql/statement.h"

namespace jet::sql {

namespace {

bool keywordIs(const Token& t, std::u16string_view word) {
  if (t.kind != Token::Kind::Word || t.text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t a = t.text[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (a != word[i]) return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(std::u16string_view sql) : sql_(sql), tokens_(tokenize(sql)) {}

  Statement statement() {
    if (keywordIs(peek(), u"SELECT")) return select();
    fail("expected SELECT");
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  const Token& take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  [[noreturn]] void fail(const std::string& what) const {
    std::string near = format::toUtf8(sql_.substr(std::min(peek().offset, sql_.size())));
    if (near.size() > 40) near = near.substr(0, 40) + "...";
    throw Error(ErrorKind::SqlSyntax, "Syntax error in the SQL statement (" + what + ") near '" + near + "'.");
  }
  void expectKeyword(std::u16string_view word) {
    if (!keywordIs(peek(), word)) fail("expected " + format::toUtf8(word));
    take();
  }
  std::u16string name() {
    const Token& t = peek();
    if (t.kind != Token::Kind::Name && t.kind != Token::Kind::Word) fail("expected a name");
    if (t.kind == Token::Kind::Name && t.text.empty()) fail("a name is empty");
    return take().text;
  }
  void end() {
    if (peek().kind == Token::Kind::Symbol && peek().text == u";") take();
    if (peek().kind != Token::Kind::End) fail("unexpected text after the statement");
  }

  Statement select() {
    expectKeyword(u"SELECT");
    Select s;
    if (peek().kind == Token::Kind::Symbol && peek().text == u"*") {
      take();
    } else {
      s.columns.push_back(name());
      while (peek().kind == Token::Kind::Symbol && peek().text == u",") {
        take();
        s.columns.push_back(name());
      }
    }
    if (keywordIs(peek(), u"INTO")) {
      take();
      s.into = name();
    }
    expectKeyword(u"FROM");
    s.table = name();
    end();
    return s;
  }

  std::u16string_view sql_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

}  // namespace

Statement parse(std::u16string_view sql) { return Parser(sql).statement(); }

}  // namespace jet::sql
