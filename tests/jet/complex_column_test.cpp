// Complex columns read from files Access made: the kind of each column, the items of each
// cell (expected values come from ../shared/fixtures/expected, written by an independent
// reader), and attachment unwrapping, including the damaged wrappers it must reject.
#include "jet/store/complex_column.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jet/error.h"
#include "jet/format/attachment.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"

namespace {

using jet::Bytes;

// Copies the text's bytes as they are.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Little-endian, low byte first: 0x01020304 gives 04 03 02 01.
void putLe32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// What Access puts before the file's bytes: the header's own length, a flag word, the
// extension's length in characters (with its terminator) and the extension in UTF-16LE.
Bytes contentOf(std::u16string_view extension, const Bytes& file) {
  Bytes header;
  // Placeholder for the header length, overwritten once the whole header is built.
  putLe32(header, 0);  // patched below
  putLe32(header, 1);
  // Counts the terminator too, so "txt" gives 4.
  putLe32(header, static_cast<uint32_t>(extension.size() + 1));
  // Each UTF-16 unit goes out low byte first.
  for (char16_t c : extension) {
    header.push_back(static_cast<uint8_t>(c));
    header.push_back(static_cast<uint8_t>(c >> 8));
  }
  // The two-byte terminator that the count above includes.
  header.push_back(0);
  header.push_back(0);
  // For "txt": three words of 4 bytes, plus 6 bytes of extension and 2 of terminator, give 20.
  uint32_t length = static_cast<uint32_t>(header.size());
  // Writes the length into the first four bytes, low byte first.
  for (int i = 0; i < 4; ++i) header[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  header.insert(header.end(), file.begin(), file.end());
  return header;
}

// Lays out the storage word, then the stated length, then the body. These tests use 0 for raw
// content and 1 for deflated content.
Bytes wrap(uint32_t storage, uint32_t statedLength, const Bytes& body) {
  Bytes out;
  putLe32(out, storage);
  putLe32(out, statedLength);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// compressBound gives the worst-case output size. compress then lowers size to what it really
// wrote, and resize trims the rest.
Bytes deflated(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
  out.resize(size);
  return out;
}

// Returns the kind of the jet::Error the decoder throws. If nothing is thrown, the test fails
// here, and InvalidArgument comes back, a kind that no expectation in this file asks for.
jet::ErrorKind errorKindOf(const Bytes& stored) {
  try {
    jet::format::decodeAttachmentData(stored);
  } catch (const jet::Error& e) {
    return e.kind();
  }
  ADD_FAILURE() << "decoding did not fail";
  return jet::ErrorKind::InvalidArgument;
}

// A linear search by exact name. A missing column throws and ends the test.
const jet::format::ColumnDef& columnNamed(const jet::format::TableDef& def, std::u16string_view name) {
  for (const auto& c : def.columns)
    if (c.name == name) return c;
  throw std::runtime_error("the fixture lacks a column");
}

// The text values of one field over a cell's items, sorted so the test does not depend
// on the flat table's physical order.
std::vector<std::u16string> textsOf(const jet::ComplexItems& items, std::u16string_view field) {
  std::vector<std::u16string> out;
  for (const auto& item : items.items) {
    // Items that lack the field, or hold something other than text in it, are skipped.
    const jet::ComplexField* f = item.field(field);
    if (f && std::holds_alternative<std::u16string>(f->value)) out.push_back(std::get<std::u16string>(f->value));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Table1 of complexDataTestV2010: its rows' complex ids, keyed by the row's "id" text.
struct ComplexFixture {
  std::shared_ptr<jet::Database> db;
  uint32_t tablePage = 0;
  std::shared_ptr<const jet::format::TableDef> def;
  // Walks every row of the table in the cursor's order, pairing the row's "id" text with the value
  // of the given column. std::get throws if "id" is not text.
  std::vector<std::pair<std::u16string, jet::Value>> cells(std::u16string_view column) const {
    std::vector<std::pair<std::u16string, jet::Value>> out;
    jet::RowCursor cursor(*db, tablePage);
    const auto& key = columnNamed(*def, u"id");
    const auto& c = columnNamed(*def, column);
    while (cursor.next()) out.emplace_back(std::get<std::u16string>(cursor.value(key)), cursor.value(c));
    return out;
  }
  // Re-reads the whole table on each call and throws if no row has that id text.
  jet::ComplexId idOf(std::u16string_view column, std::u16string_view row) const {
    for (const auto& [k, v] : cells(column))
      if (k == row) return std::get<jet::ComplexId>(v);
    throw std::runtime_error("the fixture lacks a row");
  }
};

ComplexFixture openComplexFixture() {
  ComplexFixture f;
  f.db = jet::Database::open(testsupport::fixture("V2010/complexDataTestV2010.accdb"), {});
  // The table's definition page locates both its definition and its rows for the cursor.
  const jet::CatalogEntry* table = f.db->catalog().findTable(u"Table1");
  if (!table) throw std::runtime_error("the fixture lacks Table1");
  f.tablePage = table->tdefPage();
  f.def = f.db->tableDef(f.tablePage);
  return f;
}

const std::u16string kHistory = u"VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880";

}  // namespace

TEST(AttachmentData, RawAndDeflatedContentGiveTheFileBytes) {
  Bytes file = bytesOf("an attached file\x00with a zero byte");
  Bytes content = contentOf(u"txt", file);
  auto length = static_cast<uint32_t>(content.size());
  // The stated length is the length of the uncompressed content in both cases, so the raw and the
  // deflated forms must decode to the same bytes.
  EXPECT_EQ(jet::format::decodeAttachmentData(wrap(0, length, content)), file);
  EXPECT_EQ(jet::format::decodeAttachmentData(wrap(1, length, deflated(content))), file);
}

TEST(AttachmentData, AnEmptyFileIsJustTheHeader) {
  Bytes content = contentOf(u"bin", {});
  // With an empty file, removing the header leaves nothing.
  EXPECT_TRUE(jet::format::decodeAttachmentData(wrap(1, static_cast<uint32_t>(content.size()), deflated(content))).empty());
}

TEST(AttachmentData, DamagedWrappersAreErrorsNotCrashes) {
  Bytes content = contentOf(u"txt", bytesOf("hello"));
  auto length = static_cast<uint32_t>(content.size());
  // Three bytes cannot hold even the storage word and the length word.
  EXPECT_EQ(errorKindOf(Bytes{1, 0, 0}), jet::ErrorKind::DamagedFile);                // shorter than the wrapper
  EXPECT_EQ(errorKindOf(wrap(7, length, content)), jet::ErrorKind::Unsupported);       // unknown storage
  EXPECT_EQ(errorKindOf(wrap(1, length, bytesOf("not a deflate stream"))), jet::ErrorKind::DamagedFile);
  // The stated length is 3 below what the stream inflates to.
  EXPECT_EQ(errorKindOf(wrap(1, length - 3, deflated(content))), jet::ErrorKind::DamagedFile);  // inflates to more
  Bytes badHeader = content;
  // The header length's low byte becomes 255, while the content for "txt" and "hello" is 20 + 5 =
  // 25 bytes.
  badHeader[0] = 0xFF;  // a header longer than the content
  EXPECT_EQ(errorKindOf(wrap(0, length, badHeader)), jet::ErrorKind::DamagedFile);
  EXPECT_EQ(errorKindOf(wrap(0, length, Bytes{})), jet::ErrorKind::DamagedFile);  // no content header
}

TEST(ComplexColumns, EachColumnOfTheFixtureHasItsKind) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  jet::ComplexColumnReader reader(*f.db, f.tablePage);
  // The kind comes from the column as registered for this table.
  EXPECT_EQ(reader.kind(columnNamed(*f.def, kHistory)), jet::ComplexKind::VersionHistory);
  EXPECT_EQ(reader.kind(columnNamed(*f.def, u"multi-value-data")), jet::ComplexKind::MultiValue);
  EXPECT_EQ(reader.kind(columnNamed(*f.def, u"attach-data")), jet::ComplexKind::Attachment);
}

// Ids count per column (each flat table links by its own numbers), so they are unique
// only within one column.
TEST(ComplexColumns, EveryCellOfAColumnHasAComplexIdOfItsOwn) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  for (std::u16string_view column : {std::u16string_view(kHistory), std::u16string_view(u"multi-value-data"),
                                     std::u16string_view(u"attach-data")}) {
    std::vector<int32_t> ids;
    auto cells = f.cells(column);
    // The fixture's Table1 has four rows, so each column has four cells.
    ASSERT_EQ(cells.size(), 4u);
    for (const auto& [row, v] : cells) {
      ASSERT_TRUE(std::holds_alternative<jet::ComplexId>(v)) << "a complex cell that is not a ComplexId";
      ids.push_back(std::get<jet::ComplexId>(v).id);
    }
    // After sorting, equal ids would sit side by side, so adjacent_find shows that no two cells
    // share an id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two cells of a column share a complex id";
  }
}

TEST(ComplexColumns, MultiValueCellsHoldTheirValues) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  jet::ComplexColumnReader reader(*f.db, f.tablePage);
  const auto& column = columnNamed(*f.def, u"multi-value-data");
  // Rows 1 and 4 have cells with no values, so their ids give empty item lists.
  EXPECT_TRUE(reader.items(column, f.idOf(u"multi-value-data", u"row1")).items.empty());
  EXPECT_EQ(textsOf(reader.items(column, f.idOf(u"multi-value-data", u"row2")), u"Value"),
            (std::vector<std::u16string>{u"value1", u"value4"}));
  EXPECT_EQ(textsOf(reader.items(column, f.idOf(u"multi-value-data", u"row3")), u"Value"),
            (std::vector<std::u16string>{u"value1", u"value2", u"value3", u"value4"}));
  EXPECT_TRUE(reader.items(column, f.idOf(u"multi-value-data", u"row4")).items.empty());
}

TEST(ComplexColumns, VersionHistoryKeepsEveryTextWithItsDate) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  jet::ComplexColumnReader reader(*f.db, f.tablePage);
  const auto& column = columnNamed(*f.def, kHistory);
  const auto& items = reader.items(column, f.idOf(kHistory, u"row3"));
  ASSERT_EQ(items.items.size(), 3u);
  std::vector<std::u16string> texts;
  for (const auto& item : items.items) {
    bool dated = false;
    for (const auto& field : item.fields) {
      // dated keeps the result for the last DateTime field of the item.
      if (field.type == jet::ColumnType::DateTime) dated = std::holds_alternative<jet::DateTime>(field.value);
      if (field.type == jet::ColumnType::Memo) texts.push_back(std::get<std::u16string>(field.value));
    }
    EXPECT_TRUE(dated) << "a version without its date";
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"row3-memo", u"row3-memo-again", u"row3-memo-revised"}));
}

TEST(ComplexColumns, AttachmentsUnwrapToTheAttachedFiles) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  jet::ComplexColumnReader reader(*f.db, f.tablePage);
  const auto& column = columnNamed(*f.def, u"attach-data");
  // Row 4 holds one attachment. Its filedata is still wrapped and is decoded with
  // decodeAttachmentData.
  const auto& items = reader.items(column, f.idOf(u"attach-data", u"row4"));
  ASSERT_EQ(items.items.size(), 1u);
  const auto& item = items.items.front();
  EXPECT_EQ(std::get<std::u16string>(item.field(u"FileName")->value), u"test_data2.txt");
  EXPECT_EQ(std::get<std::u16string>(item.field(u"FileType")->value), u"txt");
  EXPECT_EQ(jet::format::decodeAttachmentData(std::get<Bytes>(item.field(u"filedata")->value)),
            bytesOf("this is some more test data for attachment."));
  // Row 2 holds two attachments, compared by file name after sorting.
  EXPECT_EQ(textsOf(reader.items(column, f.idOf(u"attach-data", u"row2")), u"FileName"),
            (std::vector<std::u16string>{u"test_data.txt", u"test_data2.txt"}));
}

TEST(ComplexColumns, AnIdWithoutItemsGivesNoItems) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  jet::ComplexColumnReader reader(*f.db, f.tablePage);
  // An id that no item carries gives an empty list, yet the kind is still reported from the
  // column.
  const auto& items = reader.items(columnNamed(*f.def, u"attach-data"), jet::ComplexId{987654});
  EXPECT_TRUE(items.items.empty());
  EXPECT_EQ(items.kind, jet::ComplexKind::Attachment);
}

TEST(ComplexColumns, AColumnThatMSysComplexColumnsDoesNotNameIsDamage) {
  REQUIRE_FIXTURES();
  auto f = openComplexFixture();
  // The same column looked up as if it belonged to another table: no registration fits.
  const jet::CatalogEntry* other = f.db->catalog().findTable(u"MSysObjects");
  ASSERT_NE(other, nullptr);
  // The reader is tied to MSysObjects' definition page, while the column comes from Table1.
  jet::ComplexColumnReader reader(*f.db, other->tdefPage());
  const auto& column = columnNamed(*f.def, u"attach-data");
  // A second attempt shows that the first failure does not leave the lookup able to succeed later.
  for (int attempt = 0; attempt < 2; ++attempt) {  // the failure is reported every time
    try {
      reader.items(column, jet::ComplexId{1});
      ADD_FAILURE() << "an unregistered column was read";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::ErrorKind::DamagedFile);
      // The message names the column, so the damage can be traced to it.
      EXPECT_NE(std::string(e.what()).find("attach-data"), std::string::npos) << e.what();
    }
  }
}
