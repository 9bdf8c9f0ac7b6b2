/*
 * Parses one statement by recursive descent over the lexer's tokens. statement() picks the
 * statement kind from the first word, and each kind's method consumes tokens in the fixed order
 * its grammar needs. Any mismatch throws SqlSyntax through fail(), which quotes up to 40 bytes of
 * the text starting at the current token. Keywords match without regard to case, and a name may be
 * a bare word, so a keyword is read as a name wherever a name is expected.
 */
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/sql/lexer.h"
#include "jet/sql/statement.h"

namespace jet::sql {

namespace {

// Folds only the ASCII letters a-z; every other character passes through unchanged.
std::u16string upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// Whether a word is the keyword (given upper-cased), without regard to case.
bool sameWord(std::u16string_view text, std::u16string_view keyword) {
  if (text.size() != keyword.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Only the text's ASCII letters are folded, so the keyword must already be upper-case:
    // "select" matches "SELECT".
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != keyword[i]) return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(std::u16string_view sql) : sql_(sql), tokens_(tokenize(sql)) {}

  Statement statement() {
    Statement s;
    if (isKeyword(u"SELECT"))
      s = select();
    else if (isKeyword(u"DELETE"))
      s = deleteRows();
    else if (isKeyword(u"DROP"))
      s = dropTable();
    else if (isKeyword(u"ALTER"))
      s = alterTable();
    else if (isKeyword(u"CREATE"))
      s = createTable();
    else if (isKeyword(u"INSERT"))
      s = insert();
    else
      fail("expected SELECT, DELETE, DROP, ALTER, CREATE or INSERT");
    // One trailing semicolon is allowed; anything after it, including a second ';', is reported as
    // unexpected text.
    if (isSymbol(u";")) take();
    if (peek().kind != Token::Kind::End) fail("unexpected text after the statement");
    return s;
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  // The position never moves past the last token, which is End, so peek() stays valid at the end
  // of the input and further take() calls keep returning End.
  const Token& take() { return tokens_[pos_ + 1 < tokens_.size() ? pos_++ : pos_]; }
  bool isKeyword(std::u16string_view word) const {
    return peek().kind == Token::Kind::Word && sameWord(peek().text, word);
  }
  bool isSymbol(std::u16string_view s) const { return peek().kind == Token::Kind::Symbol && peek().text == s; }

  [[noreturn]] void fail(const std::string& what) const {
    // At the End token the offset is the text's size, so near is empty and the message ends with
    // "at its end".
    std::string near = format::toUtf8(sql_.substr(std::min(peek().offset, sql_.size())));
    if (near.size() > 40) near = near.substr(0, 40) + "...";
    throw Error(ErrorKind::SqlSyntax, "Syntax error in the SQL statement (" + what + ")" +
                                          (near.empty() ? std::string(" at its end.") : " near '" + near + "'."));
  }
  void keyword(std::u16string_view word) {
    if (!isKeyword(word)) fail("expected " + format::toUtf8(word));
    take();
  }
  void symbol(std::u16string_view s) {
    if (!isSymbol(s)) fail("expected '" + format::toUtf8(s) + "'");
    take();
  }
  std::u16string name() {
    const Token& t = peek();
    if (t.kind != Token::Kind::Name && t.kind != Token::Kind::Word) fail("expected a name");
    // A bare word is never empty; only [] or `` produces an empty Name token.
    if (t.kind == Token::Kind::Name && t.text.empty()) fail("a name is empty");
    return take().text;
  }
  int integer() {
    bool negative = false;
    if (isSymbol(u"-")) {
      take();
      negative = true;
    }
    // A decimal point is rejected, and the limit of nine digits keeps stoi within int range:
    // 999,999,999 is below 2^31.
    if (peek().kind != Token::Kind::Number || peek().text.find(u'.') != std::u16string::npos) fail("expected a whole number");
    std::string digits = format::toUtf8(take().text);
    if (digits.size() > 9) fail("a number is too large");
    int v = std::stoi(digits);
    return negative ? -v : v;
  }
  Literal literal() {
    Literal l;
    if (isKeyword(u"NULL")) {
      take();
      return l;
    }
    if (peek().kind == Token::Kind::String) {
      l.kind = Literal::Kind::Text;
      l.text = take().text;
      return l;
    }
    std::u16string sign;
    if (isSymbol(u"-")) {
      take();
      sign = u"-";
    }
    if (peek().kind != Token::Kind::Number) fail("expected a value");
    l.kind = Literal::Kind::Number;
    // The minus sign is kept in the text, so "- 5" gives the literal "-5"; the digits stay as
    // written.
    l.text = sign + take().text;
    return l;
  }
  std::optional<Condition> where() {
    // Only a single column = value test is accepted. AND, OR or any other operator is left behind
    // as a token that statement() reports as unexpected text.
    if (!isKeyword(u"WHERE")) return std::nullopt;
    take();
    Condition c;
    c.column = name();
    symbol(u"=");
    c.value = literal();
    return c;
  }

  Statement select() {
    keyword(u"SELECT");
    Select s;
    // With *, columns stays empty, which Select treats as every column.
    if (isSymbol(u"*")) {
      take();
    } else {
      s.columns.push_back(name());
      while (isSymbol(u",")) {
        take();
        s.columns.push_back(name());
      }
    }
    if (isKeyword(u"INTO")) {
      take();
      s.into = name();
    }
    keyword(u"FROM");
    s.table = name();
    s.where = where();
    if (isKeyword(u"ORDER")) {
      take();
      keyword(u"BY");
      for (;;) {
        // ASC is accepted and equals the default; the items are kept in the order written.
        OrderItem item{name(), false};
        if (isKeyword(u"DESC")) {
          take();
          item.descending = true;
        } else if (isKeyword(u"ASC")) {
          take();
        }
        s.orderBy.push_back(item);
        if (!isSymbol(u",")) break;
        take();
      }
    }
    return s;
  }

  Statement deleteRows() {
    keyword(u"DELETE");
    // The optional * after DELETE is consumed and changes nothing.
    if (isSymbol(u"*")) take();
    keyword(u"FROM");
    Delete d;
    d.table = name();
    d.where = where();
    return d;
  }

  Statement dropTable() {
    keyword(u"DROP");
    keyword(u"TABLE");
    return DropTable{name()};
  }

  AddColumn columnDefinition() {
    AddColumn a;
    a.column = name();
    if (peek().kind != Token::Kind::Word) fail("expected a data type");
    a.typeName = upper(take().text);
    // COUNTER or AUTOINCREMENT used as the type becomes a LONG identity column; the same words
    // after a type also mark the column as identity.
    if (a.typeName == u"COUNTER" || a.typeName == u"AUTOINCREMENT") {
      a.typeName = u"LONG";  // an AutoNumber column
      a.identity = true;
    }
    if (isSymbol(u"(")) {
      take();
      a.size = integer();
      symbol(u")");
    }
    if (isKeyword(u"IDENTITY") || isKeyword(u"COUNTER") || isKeyword(u"AUTOINCREMENT")) {
      take();
      a.identity = true;
      // Without the parenthesised pair, seed and step keep their defaults of 1 and 1.
      if (isSymbol(u"(")) {
        take();
        a.seed = integer();
        symbol(u",");
        a.step = integer();
        symbol(u")");
      }
    }
    return a;
  }

  Statement alterTable() {
    keyword(u"ALTER");
    keyword(u"TABLE");
    std::u16string table = name();
    keyword(u"ADD");
    // COLUMN is optional, and each statement adds exactly one column.
    if (isKeyword(u"COLUMN")) take();
    AddColumn a = columnDefinition();
    a.table = table;
    return a;
  }

  Statement createTable() {
    keyword(u"CREATE");
    keyword(u"TABLE");
    CreateTable c;
    c.table = name();
    symbol(u"(");
    for (;;) {
      // At least one column is required. A trailing comma fails in name(), because the ')' that
      // follows is a symbol.
      c.columns.push_back(columnDefinition());
      if (!isSymbol(u",")) break;
      take();
    }
    symbol(u")");
    return c;
  }

  Statement insert() {
    keyword(u"INSERT");
    keyword(u"INTO");
    Insert ins;
    ins.table = name();
    // Without a column list, columns stays empty. The number of values is not checked here against
    // the number of columns.
    if (isSymbol(u"(")) {
      take();
      for (;;) {
        ins.columns.push_back(name());
        if (!isSymbol(u",")) break;
        take();
      }
      symbol(u")");
    }
    keyword(u"VALUES");
    symbol(u"(");
    for (;;) {
      ins.values.push_back(literal());
      if (!isSymbol(u",")) break;
      take();
    }
    symbol(u")");
    return ins;
  }

  // This is a view of the caller's text: fail() reads from it, so the parser must not outlive that
  // text.
  std::u16string_view sql_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

}  // namespace

// Each call builds a fresh parser, so no state carries over between statements.
Statement parse(std::u16string_view sql) { return Parser(sql).statement(); }

}  // namespace jet::sql
