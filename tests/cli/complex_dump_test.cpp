// The two fixtures with complex columns (attachments, multi-value fields, version history)
// dump exactly as the independent reader printed them, with no value left unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/canon_dump.h"
#include "jet/store/database.h"
#include "jet/store/catalog.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void expectDumpMatches(const std::string& name) {
  SCOPED_TRACE(name);
  auto db = jet::Database::open(testsupport::fixture(name), {});
  std::ostringstream out;
  auto result = canon::writeDump(*db, out, {});
  EXPECT_TRUE(result.complete);
  for (const auto& p : result.problems) ADD_FAILURE() << p;
  EXPECT_EQ(out.str(), readFile(testsupport::fixture("expected/" + name + ".json")));
}

}  // namespace

TEST(ComplexDump, AttachmentsMultiValuesAndVersionHistoryMatchTheIndependentReader) {
  REQUIRE_FIXTURES();
  expectDumpMatches("V2010/complexDataTestV2010.accdb");
}

TEST(ComplexDump, AttachmentsOfARenamedColumnMatchTheIndependentReader) {
  REQUIRE_FIXTURES();
  expectDumpMatches("V2016/attachments.accdb");
}

TEST(ComplexDump, CompatFormShowsComplexCellsAsPlaceholders) {
  REQUIRE_FIXTURES();
  auto db = jet::Database::open(testsupport::fixture("V2016/attachments.accdb"), {});
  std::ostringstream out;
  canon::DumpOptions o;
  o.compat = true;
  auto result = canon::writeDump(*db, out, o);
  EXPECT_TRUE(result.complete);
  EXPECT_NE(out.str().find("\"<complex>\"]"), std::string::npos);
  EXPECT_EQ(out.str().find("attachment1.txt"), std::string::npos);
}

// A complex column whose items are of a kind this engine does not know (here an attachment
// column whose flat table lost its FileData column) reads as one marker a row, never as an
// error and never as a guess at its items.
TEST(ComplexDump, ItemsOfAnUnknownKindAreOneMarkerPerCell) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  auto file = tmp.copyIn(testsupport::fixture("V2016/attachments.accdb"), "unknown-kind.accdb");
  uint64_t at = 0;
  {
    auto db = jet::Database::open(file, {});
    for (const auto& e : db->catalog().entries()) {
      if (e.type != jet::kObjLocalTable || e.name.rfind(u"f_", 0) != 0) continue;
      if (!jet::format::findColumn(*db->tableDef(e.tdefPage()), u"FileData")) continue;
      auto page = db->pager().read(e.tdefPage());
      const std::u16string name = u"FileData";
      auto bytes = reinterpret_cast<const uint8_t*>(name.data());
      auto found = std::search(page->begin(), page->end(), bytes, bytes + 2 * name.size());
      ASSERT_NE(found, page->end());
      at = uint64_t{e.tdefPage()} * db->layout().pageSize + static_cast<uint64_t>(found - page->begin());
    }
  }
  ASSERT_NE(at, 0u);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at + 2 * 5));  // FileData -> FileDXta
    f.put('X');
  }
  auto db = jet::Database::open(file, {});
  std::ostringstream out;
  auto result = canon::writeDump(*db, out, {});
  EXPECT_TRUE(result.complete);
  for (const auto& p : result.problems) ADD_FAILURE() << p;
  std::string text = out.str();
  EXPECT_EQ(text.find("attachment1.txt"), std::string::npos);
  size_t markers = 0;
  for (size_t p = text.find("\"<unsupported>\""); p != std::string::npos; p = text.find("\"<unsupported>\"", p + 1)) ++markers;
  EXPECT_EQ(markers, 3u) << text;  // one for each of the table's three rows
}
