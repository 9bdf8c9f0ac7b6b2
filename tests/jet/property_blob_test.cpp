// Property blobs (MSysObjects.LvProp) of every table of every fixture: each decodes, each
// column map names a column of its table, and every calculated column carries the result
// type and expression Access gave it. Cut short at any length, a real blob is an error,
// never a crash.
#include <gtest/gtest.h>

#include "jet/format/property_blob.h"
#include "jet/store/object_properties.h"
#include "jet/store/table_reader.h"
#include "roundtrip_support.h"

namespace {

TEST(PropertyBlob, EveryTablesPropertiesNameItsColumnsAndCalculatedColumnsTheirResult) {
  REQUIRE_FIXTURES();
  size_t maps = 0, calculated = 0, withResult = 0;
  for (auto& f : roundtrip::openAllFixtures()) {
    for (const auto& e : f.db->catalog().entries()) {
      if (e.type != jet::kObjLocalTable) continue;
      SCOPED_TRACE(f.name + " " + jet::format::toUtf8(e.name));
      auto props = jet::tableProperties(*f.db, e.tdefPage());
      auto def = f.db->tableDef(e.tdefPage());
      for (const auto& m : props) {
        ++maps;
        if (m.name.empty()) continue;
        bool named = false;
        for (const auto& c : def->columns) named = named || jet::format::namesEqual(c.name, m.name);
        EXPECT_TRUE(named) << "a map for no column: " << jet::format::toUtf8(m.name);
      }
      for (const auto& c : def->columns) {
        if (!c.calculated()) continue;
        ++calculated;
        const auto* column = jet::format::columnProperties(props, c.name);
        ASSERT_NE(column, nullptr) << jet::format::toUtf8(c.name);
        const auto* expression = column->find(u"Expression");
        ASSERT_NE(expression, nullptr);
        EXPECT_EQ(expression->dataType, static_cast<uint8_t>(jet::ColumnType::Memo));
        if (column->find(u"ResultType")) ++withResult;
      }
    }
  }
  EXPECT_GT(maps, 50u);
  EXPECT_GE(calculated, 10u);
  EXPECT_EQ(withResult, calculated);
}

TEST(PropertyBlob, ABlobCutShortAtAnyLengthIsAnErrorNotACrash) {
  REQUIRE_FIXTURES();
  auto fixtures = roundtrip::openAllFixtures();
  for (auto& f : fixtures) {
    if (f.name != "V2010/calcFieldTestV2010.accdb") continue;
    const auto* table = f.db->catalog().findTable(u"Table1");
    ASSERT_NE(table, nullptr);
    // The blob itself, read through the catalog as the engine reads it.
    jet::RowCursor cursor(*f.db, jet::kCatalogPage);
    const auto* id = jet::format::findColumn(cursor.def(), u"Id");
    const auto* lvProp = jet::format::findColumn(cursor.def(), u"LvProp");
    jet::Bytes blob;
    while (cursor.next())
      if (std::get<int32_t>(cursor.value(*id)) == table->id) blob = std::get<jet::Bytes>(cursor.value(*lvProp));
    ASSERT_GT(blob.size(), 100u);
    auto whole = jet::format::decodePropertyBlob(blob, f.db->layout(), f.db->codePage());
    size_t complete = 0;
    for (size_t n = 1; n < blob.size(); ++n) {
      try {
        auto maps = jet::format::decodePropertyBlob(jet::format::ByteSpan(blob.data(), n), f.db->layout(), f.db->codePage());
        ++complete;
        EXPECT_LE(maps.size(), whole.size());
      } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::DamagedFile) << n;
      }
    }
    // Only cuts at a chunk's end decode.
    EXPECT_LT(complete, whole.size() + 2);
    return;
  }
  FAIL() << "calcFieldTestV2010.accdb is missing from the fixtures";
}

}  // namespace
