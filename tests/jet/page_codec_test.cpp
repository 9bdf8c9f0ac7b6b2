// Encrypted pages: the codec of each encrypted fixture re-encodes every page it decoded to
// exactly the bytes Access (or the RC4 encoder) stored; changed and appended pages reach the
// disk encrypted with their own page's key; damaged encryption headers are clear errors,
// never a crash, a hang or garbage.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <streambuf>

#include "cli/canon_dump.h"
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/page/crypto_primitives.h"
#include "jet/page/page_codec.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Serves as the default password of every damage case, so the header must be judged before any
// password check; expectDamageReported also searches each error text for it, and because no
// message contains it by chance, finding it means the password was echoed.
constexpr const char* kWrong = "Sesame-7!x";  // a password no message contains by chance
constexpr size_t kInfoLength = 0x299;         // LE16 length of the encryption header
// The stored length counts the 8 bytes between here and the start of the agile XML, so the XML
// runs from kInfo + 8 up to kInfo + length.
constexpr size_t kInfo = 0x29B;               // the EncryptionInfo itself

// Reads the whole file as raw bytes; a path that cannot be opened gives an empty vector rather
// than an error.
std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so each damaged copy fully replaces the one written for the previous case at the same
// path.
void spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The password is converted from UTF-8 to the UTF-16 the library takes; writable stays false by
// default, so opening a damaged copy never changes it.
std::shared_ptr<jet::Database> openWith(const fs::path& p, const std::string& password, bool writable = false) {
  return jet::Database::open(p, {jet::format::fromUtf8(password), writable});
}

// Swallows the dump's output: every character and block is reported as written, so the stream
// never sets failbit and the dump runs to its end without storing anything.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Opens and dumps everything; the kind of the jet::Error, or nothing when it all worked.
// Anything else escaping fails the test.
std::optional<jet::ErrorKind> openAndDump(const fs::path& p, const std::string& password, const std::string& damage,
                                          std::string* text = nullptr) {
  // Opening alone need not decode every page; dumping system tables as well makes damage that only
  // shows up when pages are decoded surface here too.
  try {
    auto db = openWith(p, password);
    NullBuffer sink;
    std::ostream out(&sink);
    canon::DumpOptions o;
    o.system = true;
    canon::writeDump(*db, out, o);
    return std::nullopt;
  } catch (const jet::Error& e) {
    // The text lets callers print the message and check that it never contains the password.
    if (text) *text = e.what();
    return e.kind();
  } catch (const std::exception& e) {
    ADD_FAILURE() << damage << ": threw a non-jet exception: " << e.what();
  } catch (...) {
    ADD_FAILURE() << damage << ": threw something that is not an exception";
  }
  // The escape has already failed the test through ADD_FAILURE; returning some kind only keeps
  // callers' has_value checks from adding a second, misleading failure.
  return jet::ErrorKind::InvalidArgument;
}

// Little-endian: put16(b, at, 0x1234) stores 0x34 at `at` and 0x12 at `at + 1`.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so 0x00030004 becomes the bytes 04 00 03 00.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// The top byte is widened before the shift by 24, because shifting a byte of 0x80 or more that far
// in int would overflow; the lower three shifts fit in int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The agile XML of a file, and a way to put an edited one in its place.
std::string agileXml(const std::vector<uint8_t>& file) {
  // E.g. a stored length of 0x108 yields 0x108 - 8 = 256 bytes of XML.
  size_t length = file[kInfoLength] | (file[kInfoLength + 1] << 8);
  return std::string(file.begin() + kInfo + 8, file.begin() + static_cast<ptrdiff_t>(kInfo + length));
}
void setAgileXml(std::vector<uint8_t>& file, const std::string& xml) {
  size_t oldLength = file[kInfoLength] | (file[kInfoLength + 1] << 8);
  // Zeroing the old XML first keeps a shorter replacement from leaving the tail of the old text in
  // the header.
  std::fill(file.begin() + kInfo + 8, file.begin() + static_cast<ptrdiff_t>(kInfo + oldLength), 0);
  // Keeps the edited header inside the first 4096 bytes; in a void function the ASSERT returns
  // early, leaving the file unedited and the case then failing as "opened".
  ASSERT_LE(kInfo + 8 + xml.size(), 4096u);
  std::copy(xml.begin(), xml.end(), file.begin() + kInfo + 8);
  // The 8 leading bytes are added back, mirroring agileXml, so a round trip through both functions
  // is exact.
  put16(file, kInfoLength, static_cast<uint16_t>(xml.size() + 8));
}
// Replaces the first occurrence of `from` (which must be there).
std::function<void(std::vector<uint8_t>&)> xmlEdit(std::string from, std::string to) {
  // from and to are captured by value because the lambda is called long after xmlEdit returns.
  return [from, to](std::vector<uint8_t>& file) {
    std::string xml = agileXml(file);
    auto at = xml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    xml.replace(at, from.size(), to);
    setAgileXml(file, xml);
  };
}

// what labels the trace and failure messages, apply damages a copy of the file in place, and
// expected is the error kind the open or dump must end with.
struct Damage {
  std::string what;
  std::function<void(std::vector<uint8_t>&)> apply;
  jet::ErrorKind expected;
  std::string password = kWrong;  // damage must be reported before any password check
};

// Every case starts again from the original bytes, so damages never pile up on one another.
void expectDamageReported(const std::string& fixture, const std::vector<Damage>& damages) {
  testsupport::TempDir dir;
  auto original = slurp(testsupport::fixture(fixture));
  fs::path copy = dir.path() / fs::path(fixture).filename();
  for (const auto& d : damages) {
    SCOPED_TRACE(fixture + ": " + d.what);
    auto bytes = original;
    d.apply(bytes);
    spit(copy, bytes);
    std::string text;
    auto got = openAndDump(copy, d.password, d.what, &text);
    // Stops at the first damage that fails to be refused, since the later checks need an error.
    ASSERT_TRUE(got.has_value()) << "the damaged file opened";
    EXPECT_EQ(*got, d.expected) << text;
    EXPECT_EQ(text.find(kWrong), std::string::npos) << "the error text shows the password";
  }
}

}  // namespace

TEST(PageCodec, ReencodingEveryPageOfTheEncryptedFixturesGivesTheStoredBytes) {
  REQUIRE_FIXTURES();
  using Kind = jet::page::PageCodec::Kind;
  // Pairs each encrypted fixture with the codec kind the pager must choose for it.
  struct Case {
    const char* name;
    Kind kind;
  };
  for (const Case& c : {Case{"password/office-agile.accdb", Kind::OfficeAes}, Case{"password/office-rc4-cryptoapi.accdb", Kind::OfficeRc4},
                        Case{"password/jet4-rc4-encoded.mdb", Kind::JetRc4}, Case{"password/jet3-rc4-encoded.mdb", Kind::JetRc4}}) {
    SCOPED_TRACE(c.name);
    auto db = openWith(testsupport::fixture(c.name), "password");
    const auto& codec = db->pager().codec();
    EXPECT_EQ(codec.kind, c.kind);
    auto stored = slurp(testsupport::fixture(c.name));
    uint32_t size = db->pager().pageSize();
    // A whole number of pages, so stored.size() / size below counts every page exactly.
    ASSERT_EQ(stored.size() % size, 0u);
    int typed = 0;
    // Page 0 is not re-encoded here; every later page goes through the codec with its own number.
    for (uint32_t n = 1; n < stored.size() / size; ++n) {
      std::vector<uint8_t> page = *db->pager().read(n);
      // Decoded pages carry a page type the format knows (or are unused, all zero).
      if (page[0] <= 0x05 && page[1] == 0x01) ++typed;
      // Re-encodes in place with page number n, since each page's key depends on its number.
      jet::page::encodePage(codec, n, page);
      EXPECT_TRUE(std::equal(page.begin(), page.end(), stored.begin() + static_cast<ptrdiff_t>(n) * size)) << "page " << n;
    }
    // A round trip alone would also pass if decoding produced garbage that encodes back, so most
    // pages must also decode to a known type: with 20 pages, more than 10 of pages 1..19.
    EXPECT_GT(typed, static_cast<int>(stored.size() / size) / 2);
  }
}

TEST(PageCodec, ChangedAndAppendedPagesAreStoredEncryptedWithTheirOwnKey) {
  REQUIRE_FIXTURES();
  for (const char* name : {"password/office-agile.accdb", "password/office-rc4-cryptoapi.accdb", "password/jet4-rc4-encoded.mdb"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto path = dir.copyIn(testsupport::fixture(name));
    std::vector<std::vector<uint8_t>> written;
    std::vector<uint32_t> numbers;
    uint32_t size = 0;
    {
      // Opened writable so that pages can be changed and appended.
      auto db = openWith(path, "password", true);
      auto& pager = db->pager();
      size = pager.pageSize();
      // modify hands back the page buffer itself; bytes 20 to 59 receive their own offsets as a
      // recognisable plain pattern.
      auto& p = pager.modify(2);
      for (size_t i = 20; i < 60; ++i) p[i] = static_cast<uint8_t>(i);
      // The plain bytes are copied before checkpoint, for comparison with what reaches the disk.
      written.push_back(p);
      numbers.push_back(2);
      for (int k = 0; k < 2; ++k) {
        uint32_t n = pager.appendPage();
        auto& q = pager.modify(n);
        std::fill(q.begin(), q.end(), static_cast<uint8_t>(0x41 + k));  // the same content would encode alike
        written.push_back(q);
        numbers.push_back(n);
      }
      // Writes the dirty pages; the end of the block then releases the database before the raw
      // file is read.
      pager.checkpoint();
    }
    auto after = slurp(path);
    auto db = openWith(path, "password");
    for (size_t i = 0; i < written.size(); ++i) {
      uint32_t n = numbers[i];
      SCOPED_TRACE("page " + std::to_string(n));
      std::vector<uint8_t> raw(after.begin() + static_cast<ptrdiff_t>(n) * size,
                               after.begin() + static_cast<ptrdiff_t>(n + 1) * size);
      // Equal bytes would mean the page reached the disk unencrypted.
      EXPECT_NE(raw, written[i]) << "reached the disk in the clear";
      // Decoded with its own page number's key, it reads back as written.
      EXPECT_EQ(*db->pager().read(n), written[i]);
    }
    // Only the password opens the changed Office file (a Jet-encoded one needs none).
    if (testsupport::officeEncryptedFixture(name)) {
      // Writing must leave the verifier intact: the right password still opens the file and a
      // wrong one is still refused.
      EXPECT_THROW(openWith(path, kWrong), jet::Error);
    }
  }
}

TEST(OfficeEncryption, DamagedRc4CryptoApiHeadersAreClearErrors) {
  REQUIRE_FIXTURES();
  using K = jet::ErrorKind;
  // Each helper returns a damage closure holding its offset and value, ready for Damage::apply.
  auto set16 = [](size_t at, uint16_t v) { return [at, v](std::vector<uint8_t>& b) { put16(b, at, v); }; };
  auto set32 = [](size_t at, uint32_t v) { return [at, v](std::vector<uint8_t>& b) { put32(b, at, v); }; };
  // Offsets below are relative to this: +8 algorithm id, +12 hash id, +16 key size in bits, as the
  // case labels name them.
  const size_t header = kInfo + 12;  // the CryptoAPI header: flags, extra, alg, hash, key bits ...
  // The header size stored at kInfo + 8 is added to the header's start, so a size of h puts the
  // verifier at kInfo + 12 + h; salt size sits there, the salt from +4, and the verifier hash size
  // at +36.
  auto verifierAt = [](const std::vector<uint8_t>& b) { return kInfo + 12 + get32(b, kInfo + 8); };
  // The first five cases shorten or lengthen the stored length; the last two keep the header well
  // formed but break the verifier, so they use the right password and expect WrongPassword.
  expectDamageReported(
      "password/office-rc4-cryptoapi.accdb",
      {
          {"no length", set16(kInfoLength, 0), K::DamagedFile},
          {"too short for its version and flags", set16(kInfoLength, 7), K::DamagedFile},
          {"longer than the page", set16(kInfoLength, 0xFFFF), K::DamagedFile},
          {"cut before the verifier", set16(kInfoLength, 12 + 0x7E), K::DamagedFile},
          {"cut inside the verifier hash", set16(kInfoLength, 12 + 0x7E + 50), K::DamagedFile},
          {"extensible encryption 4.3", set32(kInfo, 0x00030004), K::Unsupported},
          {"binary RC4 1.1", set32(kInfo, 0x00010001), K::Unsupported},
          {"unknown version 9.2", set32(kInfo, 0x00020009), K::Unsupported},
          {"no CryptoAPI flag", set32(kInfo + 4, 0), K::Unsupported},
          {"AES standard encryption", set32(kInfo + 4, 0x24), K::Unsupported},
          {"header size past the end", set32(kInfo + 8, 0xFFFFFFF0u), K::DamagedFile},
          {"header size too small", set32(kInfo + 8, 8), K::DamagedFile},
          {"AES-256 algorithm id", set32(header + 8, 0x6610), K::Unsupported},
          {"MD5 hash id", set32(header + 12, 0x8003), K::Unsupported},
          {"key size 4096 bits", set32(header + 16, 0x1000), K::DamagedFile},
          {"key size not whole bytes", set32(header + 16, 41), K::DamagedFile},
          {"salt size 17", [&](std::vector<uint8_t>& b) { put32(b, verifierAt(b), 17); }, K::DamagedFile},
          {"verifier hash size 32", [&](std::vector<uint8_t>& b) { put32(b, verifierAt(b) + 36, 32); }, K::DamagedFile},
          // The right password, but a verifier that no longer matches it.
          {"verifier changed", [&](std::vector<uint8_t>& b) { b[verifierAt(b) + 20] ^= 1; }, K::WrongPassword, "password"},
          {"salt changed", [&](std::vector<uint8_t>& b) { b[verifierAt(b) + 4] ^= 1; }, K::WrongPassword, "password"},
      });
}

TEST(OfficeEncryption, AKeySizeOfZeroMeansTheProvidersDefault) {
  REQUIRE_FIXTURES();
  // The file's provider is the "Enhanced" one, whose default is the 128 bits it states.
  testsupport::TempDir dir;
  auto bytes = slurp(testsupport::fixture("password/office-rc4-cryptoapi.accdb"));
  // Checks that the key size really is 128 before zeroing it, so that opening afterwards proves
  // zero was read as the default.
  ASSERT_EQ(get32(bytes, kInfo + 12 + 16), 128u);
  put32(bytes, kInfo + 12 + 16, 0);
  fs::path copy = dir.path() / "zero-key-size.accdb";
  spit(copy, bytes);
  // nullopt means the file opened and dumped completely with key size 0.
  EXPECT_EQ(openAndDump(copy, "password", "key size 0"), std::nullopt);
}

TEST(OfficeEncryption, DamagedAgileDescriptorsAreClearErrors) {
  REQUIRE_FIXTURES();
  using K = jet::ErrorKind;
  auto fileXml = agileXml(slurp(testsupport::fixture("password/office-agile.accdb")));
  // Many edits below replace this exact text, so its absence would make them fail in xmlEdit
  // instead of testing the reader.
  ASSERT_NE(fileXml.find("spinCount=\"100000\""), std::string::npos);
  // Keeps only the first `keep` characters of the XML, giving truncated documents.
  auto cut = [](size_t keep) {
    return [keep](std::vector<uint8_t>& b) { setAgileXml(b, agileXml(b).substr(0, keep)); };
  };
  // Parse errors and impossible values must be DamagedFile, unknown algorithms Unsupported, and
  // well-formed XML that no longer matches the key WrongPassword with the right password.
  expectDamageReported(
      "password/office-agile.accdb",
      {
          {"reserved field not 0x40", [](std::vector<uint8_t>& b) { put32(b, kInfo + 4, 0x41); }, K::DamagedFile},
          {"XML cut in half", cut(fileXml.size() / 2), K::DamagedFile},
          {"XML cut inside the declaration", cut(10), K::DamagedFile},
          {"no XML at all", cut(0), K::DamagedFile},
          {"spin count over the cap", xmlEdit("spinCount=\"100000\"", "spinCount=\"10000001\""), K::DamagedFile},
          {"spin count at 32 bits' end", xmlEdit("spinCount=\"100000\"", "spinCount=\"4294967295\""), K::DamagedFile},
          {"spin count past 32 bits", xmlEdit("spinCount=\"100000\"", "spinCount=\"99999999999\""), K::DamagedFile},
          {"negative spin count", xmlEdit("spinCount=\"100000\"", "spinCount=\"-1\""), K::DamagedFile},
          {"empty spin count", xmlEdit("spinCount=\"100000\"", "spinCount=\"\""), K::DamagedFile},
          {"spin count unquoted", xmlEdit("spinCount=\"100000\"", "spinCount=100000"), K::DamagedFile},
          {"bad base64 salt", xmlEdit("saltValue=\"", "saltValue=\"@@@@"), K::DamagedFile},
          {"salt of the wrong size", xmlEdit("saltSize=\"16\"", "saltSize=\"17\""), K::DamagedFile},
          {"DES cipher", xmlEdit("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"DES\""), K::Unsupported},
          {"CFB chaining", xmlEdit("cipherChaining=\"ChainingModeCBC\"", "cipherChaining=\"ChainingModeCFB\""), K::Unsupported},
          {"MD5 hash", xmlEdit("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"MD5\""), K::Unsupported},
          {"odd key size", xmlEdit("keyBits=\"256\"", "keyBits=\"255\""), K::DamagedFile},
          {"block size 8", xmlEdit("blockSize=\"16\"", "blockSize=\"8\""), K::DamagedFile},
          {"hash size not SHA-512's", xmlEdit("hashSize=\"64\"", "hashSize=\"20\""), K::DamagedFile},
          {"no key value", xmlEdit("encryptedKeyValue=", "encryptedKeyValueX="), K::DamagedFile},
          {"a repeated attribute", xmlEdit("spinCount=\"100000\"", "spinCount=\"100000\" spinCount=\"100000\""), K::DamagedFile},
          {"an unknown entity", xmlEdit("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"&aes;\""), K::DamagedFile},
          {"a mismatched end tag", xmlEdit("</keyEncryptors>", "</keyEncryptorz>"), K::DamagedFile},
          {"a DTD", xmlEdit("<encryption ", "<!DOCTYPE x><encryption "), K::DamagedFile},
          {"text inside", xmlEdit("<keyEncryptors>", "<keyEncryptors>text"), K::DamagedFile},
          {"a second root", xmlEdit("</encryption>", "</encryption><encryption/>"), K::DamagedFile},
          {"bytes after the end", xmlEdit("</encryption>", "</encryption>x"), K::DamagedFile},
          {"attributes run together", xmlEdit("saltSize=\"16\" ", "saltSize=\"16\""), K::DamagedFile},
          {"no password key encryptor", xmlEdit("keyEncryptor/password\">", "keyEncryptor/certificate\">"), K::Unsupported},
          {"key value too short for AES-256", xmlEdit("encryptedKeyValue=\"", "encryptedKeyValue=\"AAAAAAAAAAAAAAAAAAAAAA==\" x=\""),
           K::DamagedFile},
          {"verifier hash not whole blocks", xmlEdit("encryptedVerifierHashValue=\"", "encryptedVerifierHashValue=\"AAAA\" y=\""),
           K::DamagedFile},
          // Well-formed, but no longer what the password was used with.
          {"one more spin", xmlEdit("spinCount=\"100000\"", "spinCount=\"100001\""), K::WrongPassword, "password"},
          {"another verifier", xmlEdit("encryptedVerifierHashInput=\"", "encryptedVerifierHashInput=\"AAAAAAAAAAAAAAAAAAAAAA==\" z=\""),
           K::WrongPassword, "password"},
      });
}

TEST(OfficeEncryption, BitFlipsInTheEncryptionHeaderNeverCrash) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  // A fixed seed makes every run flip the same bits.
  uint64_t state = 0xC0FFEE;
  auto next = [&] {
    // One 64-bit linear congruential step; the result is the top 31 bits of the state.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (const char* name : {"password/office-rc4-cryptoapi.accdb", "password/office-agile.accdb"}) {
    SCOPED_TRACE(name);
    auto original = slurp(testsupport::fixture(name));
    size_t length = original[kInfoLength] | (original[kInfoLength + 1] << 8);
    fs::path copy = dir.path() / fs::path(name).filename();
    int refused = 0;
    // The length field, the version and the structures behind them, and (through the
    // header mask) the encoding key at 0x3E that every page's key depends on.
    for (int i = 0; i < 48; ++i) {
      auto bytes = original;
      // The first flip hits the encoding key at 0x3E; the rest pick from kInfoLength to
      // kInfoLength + length + 1, which is kInfo + length - 1, covering the length field and every
      // header byte it counts.
      size_t at = i == 0 ? 0x3E : kInfoLength + next() % (length + 2);
      // Flips exactly one bit of the chosen byte.
      bytes[at] ^= static_cast<uint8_t>(1u << (next() % 8));
      spit(copy, bytes);
      auto got = openAndDump(copy, "password", "byte " + std::to_string(at) + " flipped");
      // A flip that still opens and dumps is allowed; only non-jet exceptions fail, inside
      // openAndDump.
      if (got) ++refused;
    }
    // Most flips spoil the header or the keys (the RC4 header's provider name is only read
    // when no key size is given), and the file must then be refused.
    EXPECT_GT(refused, 12);
  }
}

TEST(OfficeEncryption, Base64IsDecodedStrictly) {
  using jet::page::base64Decode;
  // Decoding must be exact, with padding standing for missing bytes: "w==" ends the final group
  // after one byte.
  EXPECT_EQ(base64Decode("AAEC/w=="), (jet::page::Bytes{0x00, 0x01, 0x02, 0xFF}));
  EXPECT_EQ(base64Decode("AAECAw=="), (jet::page::Bytes{0x00, 0x01, 0x02, 0x03}));
  EXPECT_EQ(base64Decode("AAEC"), (jet::page::Bytes{0x00, 0x01, 0x02}));
  EXPECT_EQ(base64Decode("+/+/"), (jet::page::Bytes{0xFB, 0xFF, 0xBF}));
  EXPECT_EQ(base64Decode(""), jet::page::Bytes{});
  // Input must be whole groups of four with padding only at the end; whitespace, the URL-safe
  // letters and bytes after the padding are all refused.
  for (const char* bad : {"AAE", "AA=A", "A===", "AAEC AA==", " AAEC", "AAEC\n", "AA-_", "====", "AAECAw=x"})
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
}
