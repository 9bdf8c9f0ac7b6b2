/*
 * Turns the encryption descriptor's XML into an AgileDescriptor in two passes. Reader walks the
 * text once and yields a flat vector of elements in document order, each with its local name, its
 * attributes keyed by local name and its parent's index, so a parent always precedes its children
 * and the root is element 0. parseAgileDescriptor then finds children by parent index, requires
 * the root to be encryption, picks keyData and the one password encryptor's encryptedKey, and
 * converts their attributes with cipherOf, number and base64. Every malformed input ends in bad(),
 * a DamagedFile error.
 */
#include "jet/page/agile_xml.h"

#include <charconv>
#include <map>
#include <vector>

#include "jet/error.h"

namespace jet::page {

namespace {

constexpr std::string_view kPasswordEncryptorUri = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// Far more than a descriptor holds (about ten elements, three deep); bounds the work on
// damaged input.
constexpr size_t kMaxElements = 256;
constexpr size_t kMaxDepth = 16;

[[noreturn]] void bad(const std::string& why) {
  throw Error(ErrorKind::DamagedFile, "The database's encryption header is damaged: its XML descriptor " + why + ".");
}

// parent is an index into the vector Reader returns, or -1 for the root. The transparent
// comparator lets attributes be found by string_view without building a string.
struct Element {
  std::string name;  // local part, without a namespace prefix
  std::map<std::string, std::string, std::less<>> attributes;
  int parent = -1;
};

// ASCII letters, '_' and ':' only; any other byte, including every non-ASCII one, makes readName
// fail.
bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Drops everything up to the last colon: "p:encryptedKey" gives "encryptedKey", "a:b:c" gives "c",
// and a name without a colon comes back whole.
std::string localName(std::string_view qualified) {
  auto colon = qualified.rfind(':');
  return std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // Reads once from the start, since at_ is never reset. The stack open holds the unclosed
  // elements; its top becomes the parent of the next start tag.
  std::vector<Element> elements() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;  // a UTF-8 byte order mark
    skipSpace();
    // The declaration is recognised only before the root, after an optional byte order mark and
    // white space; its content is skipped unread.
    if (s_.substr(at_, 5) == "<?xml") {
      auto end = s_.find("?>", at_);
      if (end == std::string_view::npos) bad("has an unterminated declaration");
      at_ = end + 2;
    }
    std::vector<Element> out;
    std::vector<int> open;  // indexes of the elements not yet closed
    bool rootSeen = false;
    for (;;) {
      skipSpace();
      // A NUL ends the elements, so NUL padding after the root parses; the loop after this one
      // then allows only NULs and white space to the end.
      if (at_ >= s_.size() || s_[at_] == '\0') break;
      if (s_[at_] != '<') bad("holds text between its elements");
      ++at_;
      if (peek() == '/') {
        ++at_;
        std::string name = readName();
        skipSpace();
        expect('>');
        // Only the innermost open element may close, matched by local name, so "<a><b></a>" fails
        // here.
        if (open.empty() || out[static_cast<size_t>(open.back())].name != localName(name))
          bad("closes an element that is not open");
        open.pop_back();
        continue;
      }
      if (peek() == '?' || peek() == '!') bad("holds a processing instruction, comment or DTD");
      if (rootSeen && open.empty()) bad("has more than one root element");
      if (out.size() >= kMaxElements || open.size() >= kMaxDepth) bad("is nested too deeply or too long");
      Element e;
      e.name = localName(readName());
      e.parent = open.empty() ? -1 : open.back();
      bool selfClosing = false;
      for (;;) {
        // spaced tells whether white space came before this point, so "<e x='1'y='2'>" is refused
        // while "<e x='1' y='2'>" is read.
        bool spaced = skipSpace();
        if (peek() == '/') {
          ++at_;
          expect('>');
          selfClosing = true;
          break;
        }
        if (peek() == '>') {
          ++at_;
          break;
        }
        if (!spaced) bad("runs attributes together");
        std::string attr = readName();
        skipSpace();
        expect('=');
        skipSpace();
        std::string value = readValue();
        // Stored by local name, so a:x and b:x on one element count as a repeat.
        if (!e.attributes.emplace(localName(attr), std::move(value)).second) bad("repeats an attribute");
      }
      rootSeen = true;
      out.push_back(std::move(e));
      // A self-closing element is never pushed, so it never becomes a parent.
      if (!selfClosing) open.push_back(static_cast<int>(out.size() - 1));
    }
    if (!rootSeen) bad("is empty");
    if (!open.empty()) bad("ends inside an element");
    // Only NUL padding may follow the root.
    for (; at_ < s_.size(); ++at_)
      if (s_[at_] != '\0' && !space(s_[at_])) bad("has bytes after its end");
    return out;
  }

 private:
  // NUL past the end fails every expect, nameStart and quote test, so truncated input ends in
  // bad() rather than a read out of range.
  char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  bool skipSpace() {
    size_t from = at_;
    while (at_ < s_.size() && space(s_[at_])) ++at_;
    return at_ > from;
  }
  void expect(char c) {
    if (peek() != c) bad("is not well-formed");
    ++at_;
  }
  std::string readName() {
    size_t from = at_;
    if (!nameStart(peek())) bad("has a malformed name");
    while (at_ < s_.size() && nameChar(s_[at_])) ++at_;
    return std::string(s_.substr(from, at_ - from));
  }
  // Decodes only the five named entities; a numeric character reference counts as unknown, and a
  // raw '<' or NUL inside the value is refused.
  std::string readValue() {
    char quote = peek();
    if (quote != '"' && quote != '\'') bad("has an unquoted attribute value");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= s_.size()) bad("ends inside an attribute value");
      char c = s_[at_++];
      if (c == quote) return out;
      if (c == '<' || c == '\0') bad("has a malformed attribute value");
      if (c != '&') {
        out.push_back(c);
        continue;
      }
      static const std::pair<std::string_view, char> kEntities[] = {
          {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
      bool known = false;
      for (const auto& [entity, ch] : kEntities) {
        if (s_.substr(at_, entity.size()) == entity) {
          out.push_back(ch);
          at_ += entity.size();
          known = true;
          break;
        }
      }
      if (!known) bad("uses an unknown entity");
    }
  }

  std::string_view s_;
  size_t at_ = 0;
};

const std::string& attribute(const Element& e, std::string_view name) {
  auto it = e.attributes.find(name);
  if (it == e.attributes.end()) bad("lacks the attribute " + std::string(name) + " of " + e.name);
  return it->second;
}

// from_chars into uint32_t takes decimal digits only: a sign, white space, trailing text, an empty
// value or a value above 4294967295 is an error.
uint32_t number(const Element& e, std::string_view name) {
  const std::string& text = attribute(e, name);
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    bad("has a malformed number in " + std::string(name));
  return v;
}

Bytes base64(const Element& e, std::string_view name) {
  auto bytes = base64Decode(attribute(e, name));
  if (!bytes) bad("has a malformed base64 value in " + std::string(name));
  return *bytes;
}

// Every attribute is required and a missing one names itself and its element; the values are not
// judged here.
AgileCipher cipherOf(const Element& e) {
  AgileCipher c;
  c.saltSize = number(e, "saltSize");
  c.blockSize = number(e, "blockSize");
  c.keyBits = number(e, "keyBits");
  c.hashSize = number(e, "hashSize");
  c.cipherAlgorithm = attribute(e, "cipherAlgorithm");
  c.cipherChaining = attribute(e, "cipherChaining");
  c.hashAlgorithm = attribute(e, "hashAlgorithm");
  c.salt = base64(e, "saltValue");
  return c;
}

}  // namespace

AgileDescriptor parseAgileDescriptor(std::string_view xml) {
  std::vector<Element> elements = Reader(xml).elements();
  // The vector is never empty here, since Reader fails without a root, and element 0 is always
  // that root.
  if (elements.front().name != "encryption") bad("does not start with an encryption element");
  // The single child of parent with that local name: null when there is none, bad() when there are
  // two.
  auto childOf = [&](int parent, std::string_view name) -> const Element* {
    const Element* found = nullptr;
    for (const auto& e : elements) {
      if (e.parent != parent || e.name != name) continue;
      if (found) bad("holds more than one " + std::string(name));
      found = &e;
    }
    return found;
  };
  auto indexOf = [&](const Element* e) { return static_cast<int>(e - elements.data()); };

  const Element* keyData = childOf(0, "keyData");
  const Element* encryptors = childOf(0, "keyEncryptors");
  if (!keyData || !encryptors) bad("lacks keyData or keyEncryptors");
  const Element* passwordKey = nullptr;
  // Only keyEncryptor children of keyEncryptors are examined; those whose uri is missing or
  // differs are passed over, and a second password encryptor is refused.
  for (const auto& e : elements) {
    if (e.parent != indexOf(encryptors) || e.name != "keyEncryptor") continue;
    auto uri = e.attributes.find("uri");
    if (uri == e.attributes.end() || uri->second != kPasswordEncryptorUri) continue;  // a certificate, say
    if (passwordKey) bad("holds more than one password key encryptor");
    passwordKey = childOf(indexOf(&e), "encryptedKey");
    if (!passwordKey) bad("has a password key encryptor without its encryptedKey");
  }
  // A well-formed descriptor without a password encryptor is reported as Unsupported, not as
  // damage.
  if (!passwordKey) throw Error(ErrorKind::Unsupported, "The database is encrypted without a password key (a certificate, say), which this program cannot open.");

  AgileDescriptor d;
  d.keyData = cipherOf(*keyData);
  d.passwordKey = cipherOf(*passwordKey);
  d.spinCount = number(*passwordKey, "spinCount");
  d.encryptedVerifierHashInput = base64(*passwordKey, "encryptedVerifierHashInput");
  d.encryptedVerifierHashValue = base64(*passwordKey, "encryptedVerifierHashValue");
  d.encryptedKeyValue = base64(*passwordKey, "encryptedKeyValue");
  return d;
}

}  // namespace jet::page
