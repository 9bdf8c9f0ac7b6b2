// New, empty databases. The oracles are files the engine and Access made themselves: a new
// .mdb must hold what adox_jet4.mdb holds (system tables column for column, index for index,
// the same catalog and access-control rows once SIDs are unmasked, the same index keys), a
// new .accdb what empty2007/empty2010.accdb hold of the engine's tables; the integrity
// check must find nothing, and both independent readers must read what we read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli/canon_dump.h"
#include "jet/check/integrity.h"
#include "jet/error.h"
#include "jet/format/index_page.h"
#include "jet/format/sid_mask.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

using jet::format::FileVersion;

std::shared_ptr<jet::Database> openFile(const std::filesystem::path& p) { return jet::Database::open(p, {}); }

std::string hexOf(const std::vector<uint8_t>& b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X", x);
    s += buf;
  }
  return s;
}

std::string str(const std::u16string& s) { return jet::format::toUtf8(s); }

// The local tables of a file by name (TDEF page), from its catalog.
std::map<std::string, uint32_t> tablesOf(jet::Database& db) {
  std::map<std::string, uint32_t> out;
  for (const auto& e : db.catalog().entries())
    if (e.type == jet::kObjLocalTable) out[str(e.name)] = e.tdefPage();
  return out;
}

// Everything about a definition that carries meaning, one line per item; page numbers,
// and the bytes the engine leaves unset (fixed offsets of variable columns, stale bytes
// in index blocks), are left out.
std::vector<std::string> describeTable(jet::Database& db, uint32_t tdef) {
  auto d = db.tableDef(tdef);
  std::vector<std::string> out;
  std::ostringstream h;
  h << "type " << int(d->tableType) << " rows " << d->rowCount << " auto " << d->autoNumber << " inc "
    << d->autoIncrement << " next " << d->nextColumnId << " var " << d->varColumnCount << " lvlist "
    << d->hasLongValueMapList;
  out.push_back(h.str());
  for (const auto& c : d->columns) {
    std::ostringstream o;
    o << "col " << str(c.name) << " type " << int(c.rawType) << " id " << c.id << " slot " << c.varSlot << " num "
      << c.number << " flags " << int(c.flags) << " extra " << int(c.extraFlags) << " len " << c.length
      << " at " << (c.fixed() ? c.fixedOffset : 0) << " desc# " << c.descriptorIndex << " coll "
      << hexOf({c.descriptor.begin() + 0x0B, c.descriptor.begin() + 0x0F});
    out.push_back(o.str());
  }
  for (const auto& ri : d->realIndexes) {
    std::ostringstream o;
    o << "index";
    for (const auto& ic : ri.columns) o << " " << ic.columnId << (ic.ascending ? "a" : "d");
    o << " flags " << int(ri.flags) << " unique " << ri.uniqueCount << " total " << ri.totalCount;
    out.push_back(o.str());
  }
  for (const auto& li : d->logicalIndexes) {
    std::ostringstream o;
    o << "logical " << str(li.name) << " #" << li.number << " real " << li.realIndex << " kind " << int(li.kind)
      << " rel " << int(li.relatedTableType) << "/" << li.relatedIndex << "/" << li.relatedTable << " cascade "
      << int(li.cascadeUpdate) << "/" << int(li.cascadeDelete);
    out.push_back(o.str());
  }
  for (const auto& lv : d->longValueMaps) out.push_back("long value column " + std::to_string(lv.columnId));
  return out;
}

jet::Value valueOf(const jet::RowCursor& c, const char16_t* column) {
  for (const auto& col : c.def().columns)
    if (col.name == column) return c.value(col);
  ADD_FAILURE() << "no column " << str(column);
  return {};
}

std::string sidText(jet::Database& db, const jet::Value& v) {
  if (jet::isNull(v)) return "none";
  return hexOf(jet::format::applySidMask(db.header(), std::get<jet::Bytes>(v)));
}

// A catalog row, with ids of objects given by name so that page numbers do not matter.
std::map<std::string, std::string> describeCatalog(jet::Database& db) {
  std::map<int32_t, std::string> names;
  for (const auto& e : db.catalog().entries()) names[e.id] = str(e.name);
  std::map<std::string, std::string> out;
  jet::RowCursor c(db, 2);
  while (c.next()) {
    std::string name = str(std::get<std::u16string>(valueOf(c, u"Name")));
    int32_t parent = std::get<int32_t>(valueOf(c, u"ParentId"));
    std::ostringstream o;
    o << "parent " << (names.count(parent) ? names[parent] : std::to_string(parent)) << " type "
      << std::get<int16_t>(valueOf(c, u"Type")) << " flags " << std::hex
      << static_cast<uint32_t>(std::get<int32_t>(valueOf(c, u"Flags"))) << " owner "
      << sidText(db, valueOf(c, u"Owner"));
    for (const char16_t* other : {u"Database", u"Connect", u"ForeignName", u"RmtInfoShort", u"RmtInfoLong", u"Lv",
                                  u"LvModule", u"LvExtra"})
      if (!jet::isNull(valueOf(c, other))) o << " " << str(other) << " set";
    // Ids are the object's own: containers keep fixed ids, tables their TDEF page.
    int32_t id = std::get<int32_t>(valueOf(c, u"Id"));
    if (std::get<int16_t>(valueOf(c, u"Type")) != jet::kObjLocalTable) o << " id " << id;
    out[name] = o.str();
  }
  return out;
}

std::multiset<std::string> describeAces(jet::Database& db) {
  std::map<int32_t, std::string> names;
  for (const auto& e : db.catalog().entries()) names[e.id] = str(e.name);
  std::multiset<std::string> out;
  jet::RowCursor c(db, 3);
  while (c.next()) {
    int32_t id = std::get<int32_t>(valueOf(c, u"ObjectId"));
    std::ostringstream o;
    o << (names.count(id) ? names[id] : std::to_string(id)) << " sid " << sidText(db, valueOf(c, u"SID")) << " acm "
      << std::hex << static_cast<uint32_t>(std::get<int32_t>(valueOf(c, u"ACM"))) << " inherit "
      << std::get<bool>(valueOf(c, u"FInheritable"));
    out.insert(o.str());
  }
  return out;
}

// The keys (entries without their 4-byte row pointer) of each index of a table, whose
// root must be a leaf in these small files.
std::vector<std::vector<std::string>> indexKeys(jet::Database& db, uint32_t tdef) {
  std::vector<std::vector<std::string>> out;
  for (const auto& ri : db.tableDef(tdef)->realIndexes) {
    auto page = jet::format::decodeIndexPage(*db.pager().read(ri.rootPage), db.layout());
    EXPECT_EQ(page.type, 0x04) << "root of an index of table page " << tdef;
    std::vector<std::string> keys;
    for (const auto& e : page.entries) keys.push_back(hexOf({e.begin(), e.end() - 4}));
    out.push_back(keys);
  }
  return out;
}

std::vector<std::string> findings(jet::Database& db) {
  std::vector<std::string> out;
  for (const auto& f : jet::check::checkDatabase(db)) out.push_back(std::string(jet::check::kindName(f.kind)) + ": " + f.text);
  return out;
}

double oleNow() { return 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0; }

TEST(NewDatabase, JetFileHoldsWhatTheEngineWritesIntoANewFile) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  auto path = tmp.path() / "new.mdb";
  jet::createDatabase(path, FileVersion::Jet4);
  auto ours = openFile(path);
  auto real = openFile(testsupport::fixture("engine-made/adox_jet4.mdb"));

  EXPECT_EQ(ours->version(), real->version());
  EXPECT_EQ(ours->codePage(), real->codePage());
  EXPECT_EQ(ours->header().collation, real->header().collation);
  EXPECT_EQ(ours->header().encodingKey, 0u);
  EXPECT_EQ(jet::format::storedPassword(ours->header()), u"");
  EXPECT_NEAR(ours->header().creationDate, oleNow(), 1.0);  // local time, within a day
  // The engine's own file has the same pages: each structure in the same place.
  ASSERT_EQ(ours->pager().pageCount(), real->pager().pageCount());
  for (uint32_t n = 1; n < real->pager().pageCount(); ++n)
    EXPECT_EQ((*ours->pager().read(n))[0], (*real->pager().read(n))[0]) << "type of page " << n;

  auto tables = tablesOf(*real);
  ASSERT_EQ(tablesOf(*ours), tables);  // same names at the same pages
  for (const auto& [name, tdef] : tables) {
    SCOPED_TRACE(name);
    EXPECT_EQ(describeTable(*ours, tdef), describeTable(*real, tdef));
    EXPECT_EQ(indexKeys(*ours, tdef), indexKeys(*real, tdef));
  }
  EXPECT_EQ(describeCatalog(*ours), describeCatalog(*real));
  EXPECT_EQ(describeAces(*ours), describeAces(*real));
  EXPECT_EQ(findings(*ours), std::vector<std::string>{});
}

void expectEngineTablesOfTemplate(FileVersion version, const char* templateName, uint8_t collationVersion) {
  SCOPED_TRACE(templateName);
  testsupport::TempDir tmp;
  auto path = tmp.path() / "new.accdb";
  jet::createDatabase(path, version);
  auto ours = openFile(path);
  auto real = openFile(testsupport::fixture(templateName));
  EXPECT_EQ(ours->version(), real->version());
  EXPECT_EQ(ours->header().collation, real->header().collation);
  EXPECT_EQ(ours->header().collation.version, collationVersion);
  EXPECT_EQ(ours->codePage(), real->codePage());

  // Access adds its own tables and rows on first open, and changes some rights; every
  // table we write must be in the template as we write it, with its catalog row.
  auto realTables = tablesOf(*real);
  auto ourCatalog = describeCatalog(*ours), realCatalog = describeCatalog(*real);
  auto ourTables = tablesOf(*ours);
  EXPECT_EQ(ourTables.size(), 14u);
  for (const auto& [name, tdef] : ourTables) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(realTables.count(name));
    auto want = describeTable(*real, realTables[name]);
    auto got = describeTable(*ours, tdef);
    // Row and unique counts belong to the rows Access added; compare the rest.
    if (name == "MSysObjects" || name == "MSysACEs" || name == "MSysComplexColumns") {
      want.erase(want.begin());
      got.erase(got.begin());
      for (auto* v : {&want, &got}) {
        for (auto& line : *v) {
          if (line.rfind("index", 0) == 0) line = line.substr(0, line.find(" unique"));
        }
      }
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(ourCatalog[name], realCatalog[name]);
  }
  for (const char* name : {"Tables", "Databases", "Relationships", "MSysDb"}) {
    EXPECT_EQ(ourCatalog[name], realCatalog[name]) << name;
  }

  // The complex templates' rights are the engine's; Access only adds its own user's.
  auto realAces = describeAces(*real);
  for (const auto& ace : describeAces(*ours)) {
    if (ace.rfind("MSysComplex", 0) == 0) {
      EXPECT_TRUE(realAces.count(ace)) << ace;
    }
  }

  // Our ParentIdName keys, in the file's collation, are among the template's (the Id keys
  // name pages, which differ).
  auto realKeys = indexKeys(*real, 2).at(0);
  auto ourKeys = indexKeys(*ours, 2).at(0);
  EXPECT_EQ(ourKeys.size(), 18u);
  for (const auto& k : ourKeys)
    EXPECT_NE(std::find(realKeys.begin(), realKeys.end(), k), realKeys.end()) << k;
  EXPECT_EQ(findings(*ours), std::vector<std::string>{});
}

TEST(NewDatabase, AceFilesHoldTheEngineTablesOfTheTemplates) {
  REQUIRE_FIXTURES();
  expectEngineTablesOfTemplate(FileVersion::Ace14, "templates/empty2010.accdb", 1);
  expectEngineTablesOfTemplate(FileVersion::Ace12, "templates/empty2007.accdb", 0);
}

std::string ourDump(const std::filesystem::path& p, bool system) {
  auto db = openFile(p);
  std::ostringstream out;
  canon::DumpOptions o;
  o.compat = true;
  o.system = system;
  EXPECT_TRUE(canon::writeDump(*db, out, o).complete);
  return out.str();
}

// Our dump leaves out the complex-column templates (the catalog marks them unlisted); the
// readers list them. Drops them from a reader's dump, counting them.
std::string withoutComplexTemplates(const std::string& dump, int& dropped) {
  std::istringstream in(dump);
  std::string line, out;
  bool skipping = false;
  while (std::getline(in, line)) {
    if (line.rfind("{\"name\":\"MSysComplexType_", 0) == 0) {
      skipping = true;
      ++dropped;
    }
    if (!skipping) out += line + "\n";
    if (skipping && line.rfind("]}", 0) == 0) skipping = false;
  }
  return out;
}

TEST(NewDatabase, BothIndependentReadersReadWhatWeRead) {
  testsupport::TempDir tmp;
  for (const char* name : {"new.mdb", "new.accdb"}) {
    SCOPED_TRACE(name);
    auto path = tmp.path() / name;
    jet::createDatabase(path, *jet::versionForExtension(path));
    auto reader = testsupport::mdbReaderDump(path);
    auto tools = testsupport::mdbtoolsDump(path);
    if (!reader || !tools) GTEST_SKIP() << "mdbtools or mdb-reader is not installed";
    EXPECT_EQ(reader->exitCode, 0);
    EXPECT_EQ(tools->exitCode, 0);
    std::string users = ourDump(path, false);
    EXPECT_EQ(testsupport::compareDumps(users, reader->output), "same") << "mdb-reader";
    EXPECT_EQ(testsupport::compareDumps(users, tools->output), "same") << "mdbtools";

    // The system tables, column by column and row by row.
    auto toolsDir = *testsupport::toolsDir();
    std::string q = testsupport::shellQuote(path.string());
    const char* dir = std::getenv("MDB_READER_DIR");
    std::string readerDir = dir ? dir : std::string(QUORVANE_SOURCE_DIR) + "/tools/oracle";
    auto readerSys = testsupport::runCommand("MDB_READER_DIR=" + testsupport::shellQuote(readerDir) + " node " +
                                             testsupport::shellQuote((toolsDir / "dump-mdbreader.mjs").string()) +
                                             " " + q + " --compat --system");
    auto toolsSys = testsupport::runCommand(
        "bash " + testsupport::shellQuote((toolsDir / "dump-mdbtools.sh").string()) + " " + q + " --system");
    EXPECT_EQ(readerSys.exitCode, 0);
    EXPECT_EQ(toolsSys.exitCode, 0);
    int droppedReader = 0, droppedTools = 0;
    std::string system = ourDump(path, true);
    EXPECT_NE(system.find("MSysACEs"), std::string::npos);
    EXPECT_EQ(testsupport::compareDumps(system, withoutComplexTemplates(readerSys.output, droppedReader)), "same")
        << "mdb-reader --system";
    EXPECT_EQ(testsupport::compareDumps(system, withoutComplexTemplates(toolsSys.output, droppedTools)), "same")
        << "mdbtools --system";
    int templates = std::string(name).find(".accdb") != std::string::npos ? 9 : 0;
    EXPECT_EQ(droppedReader, templates);
    EXPECT_EQ(droppedTools, templates);
  }
}

TEST(NewDatabase, RefusesExistingFilesAndVersionsItCannotWrite) {
  testsupport::TempDir tmp;
  auto existing = tmp.path() / "there.mdb";
  std::ofstream(existing) << "not a database";
  try {
    jet::createDatabase(existing, FileVersion::Jet4);
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::ErrorKind::CannotOpenFile);
  }
  EXPECT_EQ(std::filesystem::file_size(existing), 14u);

  for (FileVersion v : {FileVersion::Jet3, FileVersion::Ace16, FileVersion::Ace17}) {
    auto path = tmp.path() / "refused.mdb";
    try {
      jet::createDatabase(path, v);
      ADD_FAILURE() << "created version " << int(v);
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::ErrorKind::Unsupported);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_EQ(jet::versionForExtension("a.MDB"), FileVersion::Jet4);
  EXPECT_EQ(jet::versionForExtension("a.accdb"), FileVersion::Ace14);
  EXPECT_EQ(jet::versionForExtension("a.txt"), std::nullopt);
}

TEST(NewDatabase, CommandLineCreatesByExtension) {
  const char* cli = std::getenv("QUORVANE_CLI");
  if (!cli) GTEST_SKIP() << "QUORVANE_CLI is not set";
  testsupport::TempDir tmp;
  auto run = [&](const std::string& file) {
    return testsupport::runCommand(testsupport::shellQuote(cli) + " create " +
                                   testsupport::shellQuote((tmp.path() / file).string()))
        .exitCode;
  };
  EXPECT_EQ(run("a.accdb"), 0);
  EXPECT_EQ(openFile(tmp.path() / "a.accdb")->version(), FileVersion::Ace14);
  EXPECT_EQ(run("a.accdb"), 1);  // exists now
  EXPECT_EQ(run("b.mdb"), 0);
  EXPECT_EQ(openFile(tmp.path() / "b.mdb")->version(), FileVersion::Jet4);
  EXPECT_EQ(run("c.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "c.txt"));
}

}  // namespace
