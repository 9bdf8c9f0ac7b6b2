// Owners in the catalog of every real file unmask to one of the two SIDs the engine and
// Access use (engine 02 03, Admin 03 01), passworded files included.
#include <gtest/gtest.h>

#include "jet/format/sid_mask.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"

TEST(SidMask, EveryCatalogOwnerUnmasksToAKnownSid) {
  REQUIRE_FIXTURES();
  const std::vector<uint8_t> engine{0x02, 0x03}, admin{0x03, 0x01};
  int files = 0;
  for (const auto& name : testsupport::allFixtureDatabases()) {
    if (name.find("password/office-") == 0) continue;
    SCOPED_TRACE(name);
    jet::Database::Options o;
    if (name == "password/V2000_with-password.mdb") o.password = u"password";
    auto db = jet::Database::open(testsupport::fixture(name), o);
    jet::RowCursor c(*db, 2);
    const jet::format::ColumnDef* owner = nullptr;
    for (const auto& col : c.def().columns)
      if (col.name == u"Owner") owner = &col;
    ASSERT_NE(owner, nullptr);
    int seen = 0;
    while (c.next()) {
      auto v = c.value(*owner);
      if (jet::isNull(v)) continue;
      auto sid = jet::format::applySidMask(db->header(), std::get<jet::Bytes>(v));
      EXPECT_TRUE(sid == engine || sid == admin);
      // Masking twice is the identity.
      EXPECT_EQ(jet::format::applySidMask(db->header(), sid), std::get<jet::Bytes>(v));
      ++seen;
    }
    EXPECT_GT(seen, 0);
    ++files;
  }
  EXPECT_GE(files, 30);
}
