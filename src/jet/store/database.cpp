#include "jet/store/database.h"

#include <map>
#include <mutex>
#include <unordered_set>

#include "jet/format/data_page.h"
#include "jet/io/journal.h"
#include "jet/store/free_map.h"
#include "jet/store/free_tail.h"
#include "jet/store/object_properties.h"

namespace jet {

namespace {

// The Jet database password, a header field. Office-encrypted files keep filler there: their
// password is checked by the keys it gives (page_codec.h).
void checkJetPassword(const format::Header& header, std::u16string_view password) {
  if (header.aceEncrypted) return;
  std::u16string stored = format::storedPassword(header);
  if (!stored.empty() && stored != password)
    throw Error(ErrorKind::WrongPassword, "Not a valid password: the database password does not match.");
}

}  // namespace

std::shared_ptr<Database> Database::open(const std::filesystem::path& path, const Options& options) {
  // A journal left by a writer that stopped mid-checkpoint puts the file back first.
  io::Journal::recoverIfNeeded(path);
  auto file = io::File::open(path, options.writable ? io::File::Mode::ReadWrite : io::File::Mode::ReadOnly);
  std::vector<uint8_t> first(4096, 0);
  size_t got = file.readAt(0, first);
  if (got < 2048) {
    throw Error(ErrorKind::NotADatabase,
                "The file '" + path.filename().string() + "' is not a Microsoft Access database (it is too short).");
  }
  auto db = std::shared_ptr<Database>(new Database());
  db->path_ = path;
  try {
    db->header_ = format::decodeHeader(first);
  } catch (const Error& e) {
    if (e.kind() == ErrorKind::NotADatabase)
      throw Error(ErrorKind::NotADatabase,
                  "The file '" + path.filename().string() + "' is not a Microsoft Access database.");
    throw;
  }
  db->layout_ = &format::layoutFor(db->header_.version);
  if (got < db->layout_->pageSize) damaged("the file ends inside its header page");

  checkJetPassword(db->header_, options.password);
  page::PageCodec codec = page::chooseCodec(db->header_, options.password);
  db->pager_ = std::make_unique<page::Pager>(std::move(file), db->layout_->pageSize, std::move(codec));
  if (db->pager_->pageCount() < 3) damaged("the file is too short to hold its catalog");
  return db;
}

std::shared_ptr<Database> Database::openShared(const std::filesystem::path& path, const Options& options) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<Database>> open;
  std::error_code ec;
  auto key = std::filesystem::weakly_canonical(path, ec);
  if (ec) key = path;
  std::lock_guard lock(mutex);
  if (auto it = open.find(key); it != open.end()) {
    if (auto db = it->second.lock()) {
      // The same checks as a first open: the Jet password field, or the keys an encrypted
      // file's password gives, which must be the ones its pages are read with.
      checkJetPassword(db->header_, options.password);
      if (db->header_.aceEncrypted && page::chooseCodec(db->header_, options.password) != db->pager_->codec())
        throw Error(ErrorKind::WrongPassword, "Not a valid password: the database password does not match.");
      return db;
    }
  }
  auto db = Database::open(path, options);
  open[key] = db;
  return db;
}

Database::~Database() {
  // The last user of a file is gone: what it changed becomes durable now. A failure here
  // leaves the file as it was at the last checkpoint (the journal sees to that).
  try {
    if (lock_ && pager_ && pager_->hasChanges()) {
      pager_->checkpoint();
      trimFreeTail(*this);
    }
  } catch (const Error&) {
  }
}

void Database::beginWrite() {
  if (!lock_) {
    auto lock = std::make_unique<io::LockFile>(io::LockFile::acquire(path_));
    pager_->replaceFile(io::File::open(path_, io::File::Mode::ReadWrite));
    lock_ = std::move(lock);
  }
  pager_->beginStatement();
  releasedInStatement_.clear();
}

void Database::endWrite(bool ok, bool changesCatalog) {
  if (!ok) {
    pager_->rollbackStatement();
    forgetStatementAllocations();
    invalidate();
    return;
  }
  pager_->commitStatement();
  const bool checkpointNow = changesCatalog && !checkpointsHeld_;
  if (checkpointNow || pager_->overBudget()) {
    try {
      // Over the budget, pages added since the checkpoint go to the file first; only when
      // the pages of the file itself fill the budget does a checkpoint follow.
      if (!checkpointNow) {
        pager_->writeAhead();
        if (!pager_->overBudget()) return;
      }
      forgetUnwrittenFreeTail(*this);
      pager_->checkpoint();
    } catch (...) {
      // The file is as it was at the last checkpoint; forget what could not be written so
      // that memory and file agree again.
      pager_->discard();
      forgetAllocationState();
      invalidate();
      throw;
    }
    trimFreeTail(*this);
  }
}

void Database::setAside(uint32_t count) {
  endSetAside();
  uint32_t first = 0;
  writeStatement(false, [&] { first = freemap::appendFreePages(*this, count); });
  setAsideFrom_ = first;
  setAsideTo_ = first + count;
}

void Database::endSetAside() {
  if (setAsideTo_ > setAsideFrom_) freeScanStart_ = std::min(freeScanStart_, setAsideFrom_);
  setAsideFrom_ = setAsideTo_ = 0;
}

void Database::checkpoint() {
  if (lock_ && pager_->hasChanges()) {
    try {
      forgetUnwrittenFreeTail(*this);
      pager_->checkpoint();
    } catch (...) {
      // A pager that had written pages ahead forgets its changes when their checkpoint
      // fails (the file was cut back): what this object knows of them goes too.
      if (!pager_->hasChanges()) {
        forgetAllocationState();
        invalidate();
      }
      throw;
    }
    trimFreeTail(*this);
  }
}

void Database::invalidate(uint32_t tdefPage) {
  // A changed definition leaves the catalog's rows alone, unless it is the catalog's own.
  if (tdefPage == 0 || tdefPage == 2) catalog_.reset();
  if (tdefPage == 0) {
    defs_.clear();
    lookup_.clear();
    longValueTails_.clear();
  } else {
    defs_.erase(tdefPage);
  }
}

const Catalog& Database::catalog() {
  if (!catalog_) catalog_ = std::make_unique<Catalog>(Catalog::read(*this));
  return *catalog_;
}

std::vector<uint8_t> Database::tableDefBytes(uint32_t tdefPage) {
  std::vector<uint8_t> out;
  std::unordered_set<uint32_t> seen;
  uint32_t n = tdefPage;
  while (n != 0) {
    if (!seen.insert(n).second) damaged("a table definition's pages form a loop");
    auto page = pager_->read(n);
    const auto& p = *page;
    if (p[0] != format::kPageTableDef) damaged("page " + std::to_string(n) + " should hold a table definition");
    if (out.empty())
      out.insert(out.end(), p.begin(), p.end());
    else
      out.insert(out.end(), p.begin() + 8, p.end());
    n = format::le32(p, 4);
  }
  return out;
}

std::shared_ptr<const format::TableDef> Database::tableDef(uint32_t tdefPage) {
  if (auto it = defs_.find(tdefPage); it != defs_.end()) return it->second;
  auto bytes = tableDefBytes(tdefPage);
  // Made mutable, handed out const: setCachedCounters may change its counters.
  auto decoded = std::make_shared<format::TableDef>(format::decodeTableDef(bytes, *layout_, header_.codePage));
  resolveCalculatedColumns(*this, tdefPage, *decoded);
  std::shared_ptr<const format::TableDef> def = decoded;
  defs_.emplace(tdefPage, def);
  return def;
}

void Database::setCachedCounters(uint32_t tdefPage, uint32_t rowCount, uint32_t autoNumber) {
  auto it = defs_.find(tdefPage);
  if (it == defs_.end()) return;
  if (it->second.use_count() == 1) {
    // Nobody else holds it: change it where it is (it was made mutable, see tableDef).
    auto* def = const_cast<format::TableDef*>(it->second.get());
    def->rowCount = rowCount;
    def->autoNumber = autoNumber;
    return;
  }
  // Holders keep the definition they have; later callers get the new counters.
  auto copy = std::make_shared<format::TableDef>(*it->second);
  copy->rowCount = rowCount;
  copy->autoNumber = autoNumber;
  it->second = std::move(copy);
}

}  // namespace jet
