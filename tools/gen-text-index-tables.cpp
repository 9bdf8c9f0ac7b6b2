// Turns the Jackcess text index code files into the compact table source
// src/jet/format/text_index_tables.inc, which is committed so the build never needs them.
//
// Build and run from the repository root (the code files live beside it, in ../shared):
//   g++ -std=c++20 -O2 tools/gen-text-index-tables.cpp -o /tmp/gen-text-index-tables
//   /tmp/gen-text-index-tables ../shared/data/text-index-codes src/jet/format/text_index_tables.inc
//
// The files hold one line per UTF-16 code unit. Most neighbouring code units have the same
// kind of code and primary bytes that count upwards, so the output stores runs: the first code
// unit of a run, its code, and a step by which the primary grows per code unit. The primary is
// read as a base-254 number whose digits are the bytes minus 2 (Access never uses 00 or 01 in
// the counting part). Every run is checked against the lines it replaces before it is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One line of a code file, decoded.
struct Code {
  bool present = false;  // false for surrogates, which have no line
  char type = 'X';
  Bytes primary;
  Bytes accent;
  uint8_t extra = 0;  // U: position code; P: value added to the accent; Z: kana code
  bool operator==(const Code&) const = default;
};

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "gen-text-index-tables: " << why << '\n';
  std::exit(1);
}

// Hex fields dropped their leading zero, so an odd digit count gets one back.
Bytes parseHex(const std::string& field, const std::string& line) {
  std::string digits = field.size() % 2 ? "0" + field : field;
  Bytes out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    size_t used = 0;
    unsigned long value = 0;
    try {
      value = std::stoul(digits.substr(i, 2), &used, 16);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != 2) fail("bad hex field in line \"" + line + "\"");
    out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : text) {
    if (c == ',') {
      fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  fields.push_back(current);
  return fields;
}

uint8_t singleByte(const std::string& field, const std::string& line) {
  Bytes b = parseHex(field, line);
  if (b.size() != 1) fail("expected one byte in line \"" + line + "\"");
  return b[0];
}

Code parseLine(const std::string& line, bool general97) {
  if (line.empty()) fail("empty line");
  Code code;
  code.present = true;
  code.type = line[0];
  std::vector<std::string> f = splitFields(line.substr(1));
  auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
  switch (code.type) {
    case 'X':
      break;
    case 'S':
    case 'G':
      code.primary = parseHex(field(0), line);
      break;
    case 'I':
      code.primary = parseHex(field(0), line);
      // General 97 keeps one accent nibble; the others keep accent bytes.
      code.accent = general97 ? Bytes{singleByte(field(1), line)} : parseHex(field(1), line);
      if (general97 && code.accent[0] > 0x0F) fail("97 accent is not a nibble: " + line);
      break;
    case 'U':
    case 'P':
      code.extra = singleByte(field(0), line);
      break;
    case 'Z':
      code.primary = parseHex(field(0), line);
      code.accent = parseHex(field(1), line);
      code.extra = field(2) == "1" ? 2 : 3;
      break;
    default:
      fail("unknown code letter in line \"" + line + "\"");
  }
  if (code.primary.size() > 16 || code.accent.size() > 15) fail("code too long: " + line);
  return code;
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// All 65536 code units: the small file gives U+0000–U+00FF, the ext file the rest, skipping
// the surrogate block D800–DFFF.
std::vector<Code> loadCollation(const std::string& dir, const std::string& name) {
  std::vector<Code> codes(0x10000);
  std::vector<std::string> small = readLines(dir + "/index_codes_" + name + ".txt");
  std::vector<std::string> ext = readLines(dir + "/index_codes_ext_" + name + ".txt");
  if (small.size() != 256) fail(name + ": small file does not have 256 lines");
  if (ext.size() != 0x10000 - 0x100 - 0x800) fail(name + ": ext file has the wrong line count");
  for (size_t i = 0; i < small.size(); ++i) codes[i] = parseLine(small[i], false);
  for (size_t n = 1; n <= ext.size(); ++n) {
    size_t unit = n <= 55040 ? 0xFF + n : 0x8FF + n;
    codes[unit] = parseLine(ext[n - 1], false);
  }
  return codes;
}

std::vector<Code> loadGeneral97(const std::string& dir) {
  std::vector<std::string> lines = readLines(dir + "/index_codes_gen_97.txt");
  if (lines.size() != 256) fail("gen_97: file does not have 256 lines");
  std::vector<Code> codes;
  for (const auto& line : lines) codes.push_back(parseLine(line, true));
  return codes;
}

// Adds `amount` to a primary read as base-254 digits (byte − 2), last byte least significant.
// The runtime lookup does the same sum; it is repeated here only to check each run.
std::optional<Bytes> addBase254(Bytes bytes, uint32_t amount) {
  uint64_t carry = amount;
  for (size_t i = bytes.size(); i-- > 0 && carry;) {
    if (bytes[i] < 2) return std::nullopt;
    uint64_t digit = bytes[i] - 2u + carry;
    bytes[i] = static_cast<uint8_t>(digit % 254 + 2);
    carry = digit / 254;
  }
  if (carry) return std::nullopt;
  return bytes;
}

struct Run {
  uint32_t first = 0;
  Code code;  // the code of the first unit
  uint32_t step = 0;
  uint32_t count = 0;
};

bool sameExceptPrimary(const Code& a, const Code& b) {
  return a.present == b.present && a.type == b.type && a.accent == b.accent && a.extra == b.extra &&
         a.primary.size() == b.primary.size();
}

bool runReaches(const Run& run, const Code& next) {
  if (!sameExceptPrimary(run.code, next)) return false;
  auto predicted = addBase254(run.code.primary, run.step * run.count);
  return predicted && *predicted == next.primary;
}

constexpr uint32_t kMaxStep = 255;

std::vector<Run> buildRuns(const std::vector<Code>& codes) {
  std::vector<Run> runs;
  for (uint32_t unit = 0; unit < codes.size(); ++unit) {
    const Code& code = codes[unit];
    if (!runs.empty()) {
      Run& last = runs.back();
      if (last.count == 1 && sameExceptPrimary(last.code, code)) {
        // The second unit fixes the step.
        for (uint32_t step = 0; step <= kMaxStep; ++step) {
          last.step = step;
          if (runReaches(last, code)) {
            last.count = 2;
            break;
          }
        }
        if (last.count == 2) continue;
        last.step = 0;
      } else if (last.count > 1 && runReaches(last, code)) {
        ++last.count;
        continue;
      }
    }
    runs.push_back(Run{unit, code, 0, 1});
  }
  return runs;
}

// Identical byte strings are stored once.
class BytePool {
 public:
  uint32_t add(const Bytes& bytes) {
    if (bytes.empty()) return 0;
    auto found = offsets_.find(bytes);
    if (found != offsets_.end()) return found->second;
    auto offset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), bytes.begin(), bytes.end());
    offsets_.emplace(bytes, offset);
    return offset;
  }
  const Bytes& bytes() const { return pool_; }

 private:
  Bytes pool_;
  std::map<Bytes, uint32_t> offsets_;
};

void writeRuns(std::ostream& out, const char* name, const std::vector<Run>& runs, BytePool& pool) {
  out << "constexpr CodeRun " << name << "[] = {\n";
  int onLine = 0;
  for (const Run& run : runs) {
    // A unit without a line (surrogate) is marked with type 0; its code is computed.
    char type = run.code.present ? run.code.type : '\0';
    out << '{' << run.first << ',' << (type ? std::string("'") + type + "'" : std::string("0")) << ','
        << run.code.primary.size() << ',' << pool.add(run.code.primary) << ',' << run.code.accent.size()
        << ',' << pool.add(run.code.accent) << ',' << unsigned(run.code.extra) << ',' << run.step << "},";
    if (++onLine == 6) {
      out << '\n';
      onLine = 0;
    }
  }
  if (onLine) out << '\n';
  out << "};\n\n";
}

void writePool(std::ostream& out, const Bytes& pool) {
  out << "constexpr uint8_t kCodeBytePool[] = {\n";
  for (size_t i = 0; i < pool.size(); ++i) {
    out << unsigned(pool[i]) << ',';
    if (i % 32 == 31) out << '\n';
  }
  out << "\n};\n\n";
}

// Windows-1252 bytes 80–9F and the characters they stand for (decimal "code point,byte").
void writeCp1252(std::ostream& out, const std::string& dir) {
  out << "constexpr Cp1252Byte kCp1252HighBytes[] = {\n";
  for (const auto& line : readLines(dir + "/index_mappings_ext_gen_97.txt")) {
    std::vector<std::string> f = splitFields(line);
    if (f.size() != 2) fail("bad mapping line \"" + line + "\"");
    unsigned long codePoint = std::stoul(f[0]);
    unsigned long byte = std::stoul(f[1]);
    if (codePoint > 0xFFFF || byte > 0xFF) fail("mapping out of range: " + line);
    out << '{' << codePoint << ',' << byte << "},";
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen-text-index-tables <text-index-codes dir> <output .inc>\n";
    return 2;
  }
  std::string dir = argv[1];
  std::vector<Run> runs97 = buildRuns(loadGeneral97(dir));
  std::vector<Run> runsLegacy = buildRuns(loadCollation(dir, "genleg"));
  std::vector<Run> runsGeneral = buildRuns(loadCollation(dir, "gen"));

  std::ostringstream body;
  BytePool pool;
  writeRuns(body, "kGeneral97Runs", runs97, pool);
  writeRuns(body, "kGeneralLegacyRuns", runsLegacy, pool);
  writeRuns(body, "kGeneralRuns", runsGeneral, pool);
  writeCp1252(body, dir);

  std::ofstream out(argv[2]);
  if (!out) fail(std::string("cannot write ") + argv[2]);
  out << "// Generated by tools/gen-text-index-tables.cpp from the text index code files of the\n"
         "// Jackcess project (index_codes_*.txt, index_mappings_ext_gen_97.txt). Do not edit; run\n"
         "// the generator again instead. The data derives from Jackcess, Apache License 2.0; see\n"
         "// text_index_tables.NOTICE.\n"
         "//\n"
         "// Each table lists runs {first code unit, type letter (0 = surrogate, computed), primary\n"
         "// length, primary offset, accent length, accent offset, extra, step}. A run lasts until\n"
         "// the next run's first unit; the primary of unit u is the run's primary plus\n"
         "// step * (u - first), counted in base-254 digits (byte - 2). Offsets index kCodeBytePool.\n\n";
  writePool(out, pool.bytes());
  out << body.str();
  std::cerr << "runs: 97 " << runs97.size() << ", legacy " << runsLegacy.size() << ", general "
            << runsGeneral.size() << "; pool " << pool.bytes().size() << " bytes\n";
  return out ? 0 : 1;
}
