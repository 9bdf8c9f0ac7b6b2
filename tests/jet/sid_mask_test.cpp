// Owners in the catalog of every real file unmask to one of the two SIDs the engine and
// Access use (engine 02 03, Admin 03 01), passworded files included; in the Office-encrypted
// ones the permission rows' SIDs unmask to known SIDs.
#include <gtest/gtest.h>

#include "jet/format/sid_mask.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"

TEST(SidMask, EveryCatalogOwnerUnmasksToAKnownSid) {
  REQUIRE_FIXTURES();
  const std::vector<uint8_t> engine{0x02, 0x03}, admin{0x03, 0x01}, users{0x02, 0x01}, creator{0x02, 0x04};
  int files = 0;
  for (const auto& name : testsupport::allFixtureDatabases()) {
    SCOPED_TRACE(name);
    jet::Database::Options o;
    o.password = jet::format::fromUtf8(testsupport::fixturePassword(name));
    auto db = jet::Database::open(testsupport::fixture(name), o);
    // A file encrypted after it was made keeps catalog Owners masked with the key of before
    // (encrypting rewrote the header's password field, which the key comes from), but its
    // permission rows were masked anew: there the short SIDs of MSysACEs are checked.
    bool encrypted = testsupport::officeEncryptedFixture(name);
    jet::RowCursor c(*db, encrypted ? 3 : 2);
    const jet::format::ColumnDef* owner = nullptr;
    for (const auto& col : c.def().columns)
      if (col.name == (encrypted ? u"SID" : u"Owner")) owner = &col;
    ASSERT_NE(owner, nullptr);
    int seen = 0;
    while (c.next()) {
      auto v = c.value(*owner);
      if (jet::isNull(v)) continue;
      if (encrypted && std::get<jet::Bytes>(v).size() != 2) continue;  // group SIDs
      auto sid = jet::format::applySidMask(db->header(), std::get<jet::Bytes>(v));
      if (encrypted)
        EXPECT_TRUE(sid == engine || sid == admin || sid == users || sid == creator);
      else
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
