#include "jet/page/pager.h"

#include <algorithm>

#include "jet/error.h"
#include "jet/io/journal.h"

namespace jet::page {

namespace {
// 8 MiB of 4 KB pages of on-disk content. Most reads are of pages read once in a row (a scan,
// a copy); measured on a million-row run, 32 MiB was no faster and peaked 25 MB higher.
constexpr size_t kCachePages = 2048;

[[noreturn]] void misuse(const char* what) { throw Error(ErrorKind::InvalidArgument, what); }
}  // namespace

Pager::Pager(io::File file, uint32_t pageSize, PageCodec codec)
    : file_(std::move(file)), pageSize_(pageSize), codec_(std::move(codec)) {
  uint64_t size = file_.size();
  uint64_t count = (size + pageSize_ - 1) / pageSize_;  // a short last page reads zero-padded
  if (count > 0xFFFFFFu) damaged("the file is larger than the format allows");
  pageCount_ = static_cast<uint32_t>(count);
  diskPageCount_ = pageCount_;
  durableLength_ = size;
}

Pager::~Pager() {
  if (aheadJournal_ || !writtenAhead_.empty()) {
    try {
      discard();
    } catch (...) {
    }
  }
}

PageRef Pager::read(uint32_t n) {
  if (n >= pageCount_) damaged("a reference points to page " + std::to_string(n) + ", past the end of the file");
  if (auto it = dirty_.find(n); it != dirty_.end()) return it->second;
  if (zeroPages_.contains(n)) return zeroPage_;
  if (n < diskPageCount_ || writtenAhead_.contains(n)) return readStored(n);
  damaged("page " + std::to_string(n) + " was added and lost before it was written");
}

PageRef Pager::readDurable(uint32_t n) {
  if (n >= diskPageCount_) return nullptr;
  return readStored(n);
}

bool Pager::storedAsIs(uint32_t n) const {
  return (n < diskPageCount_ || writtenAhead_.contains(n)) && !dirty_.contains(n) && !cache_.contains(n) &&
         !zeroPages_.contains(n);
}

PageRef Pager::readStored(uint32_t n) {
  if (auto it = cache_.find(n); it != cache_.end()) return it->second;
  auto stream = std::find_if(streams_.begin(), streams_.end(), [n](const ReadStream& s) { return s.run > 0 && n >= s.next && n - s.next < kReadAhead; });
  uint32_t want = 1;
  if (stream != streams_.end()) {
    want = std::min<uint32_t>(stream->run * 2, kReadAhead);
  } else {
    stream = streams_.begin() + static_cast<std::ptrdiff_t>(nextStream_);
    nextStream_ = (nextStream_ + 1) % streams_.size();
  }
  uint32_t run = 1;
  while (run < want && storedAsIs(n + run)) ++run;

  std::array<std::shared_ptr<PageData>, kReadAhead> buffers;
  std::array<std::span<uint8_t>, kReadAhead> spans;
  for (uint32_t k = 0; k < run; ++k) {
    buffers[k] = freshBuffer();
    spans[k] = *buffers[k];
  }
  // Zero past the end of the file.
  file_.readAt(static_cast<uint64_t>(n) * pageSize_, std::span<const std::span<uint8_t>>(spans.data(), run));
  for (uint32_t k = 0; k < run; ++k) {
    decodePage(codec_, n + k, *buffers[k]);
    remember(n + k, buffers[k]);
  }
  *stream = {n + run, run};
  return buffers[0];
}

void Pager::remember(uint32_t n, PageRef data) {
  if (auto it = cache_.find(n); it != cache_.end()) {
    it->second = std::move(data);
    return;
  }
  if (cache_.size() >= kCachePages) {
    // Evict in insertion order; pages still held by a caller stay alive through their ref,
    // a page no one holds becomes the buffer of a later read.
    if (auto old = cache_.find(order_[evictAt_]); old != cache_.end()) {
      keepSpare(std::move(old->second));
      cache_.erase(old);
    }
    order_[evictAt_] = n;
    evictAt_ = (evictAt_ + 1) % order_.size();
  } else {
    order_.push_back(n);
  }
  cache_.emplace(n, std::move(data));
}

void Pager::replaceFile(io::File file) {
  if (!dirty_.empty() || inStatement_ || !writtenAhead_.empty())
    throw Error(ErrorKind::InvalidArgument, "The database file cannot be reopened while it has unwritten changes.");
  file_ = std::move(file);
}

void Pager::requireWritable() const {
  if (!file_.writable())
    throw Error(ErrorKind::ReadOnly, "The database '" + file_.path().filename().string() +
                                         "' was opened read-only; it cannot be changed.");
}

PageData& Pager::modify(uint32_t n) { return changeable(n, true); }

PageData& Pager::modifyZeroed(uint32_t n) { return changeable(n, false); }

PageData& Pager::modifyBytes(uint32_t n, size_t offset, size_t length) {
  BytesUndo undo{};
  if (inStatement_ && n < statementPageCount_ && length <= undo.bytes.size() && offset + length <= pageSize_ &&
      !undo_.contains(n) && !statementZeroed_.contains(n) && !zeroPages_.contains(n) && file_.writable()) {
    // Changed before this statement and seen by no one else: changed in place, its old bytes
    // kept. (A page the statement has imaged already needs nothing more: modify() below.)
    if (auto it = dirty_.find(n); it != dirty_.end() && it->second.use_count() == 1) {
      undo.page = n;
      undo.offset = static_cast<uint16_t>(offset);
      undo.length = static_cast<uint8_t>(length);
      std::copy_n(it->second->begin() + static_cast<std::ptrdiff_t>(offset), length, undo.bytes.begin());
      bytesUndo_.push_back(undo);
      return *it->second;
    }
  }
  return changeable(n, true);
}

bool Pager::bytesUndoHolds(uint32_t n) const {
  return std::any_of(bytesUndo_.begin(), bytesUndo_.end(), [n](const BytesUndo& u) { return u.page == n; });
}

PageData& Pager::changeable(uint32_t n, bool keepContent) {
  requireWritable();
  if (n >= pageCount_) damaged("a change names page " + std::to_string(n) + ", past the end of the file");
  auto it = dirty_.find(n);
  // Pages appended during the statement need no undo image: rolling back drops them; nor
  // do zero pages: rolling back makes them zero again.
  const bool wasZero = zeroPages_.erase(n) > 0;
  if (wasZero) {
    if (inStatement_) statementZeroed_.insert(n);
  } else if (inStatement_ && n < statementPageCount_ && !undo_.contains(n) && !statementZeroed_.contains(n)) {
    // The statement's undo image shares the buffer; the copy below keeps it unchanged.
    undo_.emplace(n, it == dirty_.end() ? nullptr : it->second);
  }
  // A dirty buffer someone else still sees (a reader's PageRef, the statement's undo image)
  // is left to them.
  if (it == dirty_.end() || it->second.use_count() > 1) {
    auto page = freshBuffer();
    if (keepContent && it != dirty_.end()) *page = *it->second;  // into the buffer it has
    else if (keepContent && wasZero) std::fill(page->begin(), page->end(), uint8_t{0});
    else if (keepContent) *page = *read(n);
    if (it == dirty_.end()) it = dirty_.emplace(n, std::move(page)).first;
    else it->second = std::move(page);
  }
  if (!keepContent) std::fill(it->second->begin(), it->second->end(), uint8_t{0});
  return *it->second;
}

void Pager::noteDeadOnDisk(uint32_t n) {
  if (n < diskPageCount_) deadOnDisk_.insert(n);
}

uint32_t Pager::appendPage() {
  requireWritable();
  if (pageCount_ >= 0xFFFFFFu) throw Error(ErrorKind::DiskFull, "The database has reached the largest size the format allows.");
  uint32_t n = pageCount_++;
  dirty_[n] = std::make_shared<PageData>(pageSize_, 0);
  // Appended pages need no undo image: rolling back drops every page past the old count.
  return n;
}

void Pager::beginStatement() {
  if (inStatement_) misuse("a statement is already open on this database");
  inStatement_ = true;
  statementPageCount_ = pageCount_;
  clearUndo();
}

void Pager::commitStatement() {
  if (!inStatement_) misuse("no statement is open on this database");
  inStatement_ = false;
  clearUndo();
  if (statementZeroed_.bucket_count() > 64) decltype(statementZeroed_)().swap(statementZeroed_);
  else statementZeroed_.clear();
}

std::shared_ptr<PageData> Pager::freshBuffer() {
  if (spare_.empty()) return std::make_shared<PageData>(pageSize_);
  auto page = std::move(spare_.back());
  spare_.pop_back();
  return page;
}

void Pager::keepSpare(PageRef page) {
  constexpr size_t kSpares = 64;
  if (page && page.use_count() == 1 && spare_.size() < kSpares && page->size() == pageSize_)
    spare_.push_back(std::const_pointer_cast<PageData>(std::move(page)));
}

void Pager::clearUndo() {
  bytesUndo_.clear();
  // A statement that changes a row or two (one DELETE per duplicate) leaves undo images
  // nobody else holds: kept as spare buffers, they serve the next statement's copies, so
  // such a statement allocates and frees no page.
  for (auto& [n, before] : undo_) keepSpare(std::move(before));
  // clear() touches every bucket: after one large statement, that would cost each of the
  // many small statements that follow.
  if (undo_.bucket_count() > 64) decltype(undo_)().swap(undo_);  // `= {}` would keep the slots
  else undo_.clear();
}

void Pager::rollbackStatement() {
  if (!inStatement_) misuse("no statement is open on this database");
  for (auto& [n, before] : undo_) {
    if (n >= statementPageCount_) continue;
    if (before)
      dirty_[n] = std::const_pointer_cast<PageData>(before);  // unique again once undo_ clears
    else
      dirty_.erase(n);
  }
  // Bytes changed in place on pages dirty before the statement (an image taken later holds
  // them changed): put back last first, into the buffer the page has now.
  for (auto u = bytesUndo_.rbegin(); u != bytesUndo_.rend(); ++u) {
    auto it = dirty_.find(u->page);
    if (it == dirty_.end()) continue;  // cannot be: such a page stays dirty until a checkpoint
    if (it->second.use_count() > 1) it->second = std::make_shared<PageData>(*it->second);
    std::copy_n(u->bytes.begin(), u->length, it->second->begin() + u->offset);
  }
  for (uint32_t n = statementPageCount_; n < pageCount_; ++n) {
    dirty_.erase(n);
    if (writtenAhead_.erase(n)) cache_.erase(n);  // its bytes in the file are dead now
    zeroPages_.erase(n);
    staleZero_.erase(n);
  }
  for (uint32_t n : statementZeroed_) {
    if (n >= statementPageCount_) continue;
    dirty_.erase(n);
    if (writtenAhead_.erase(n)) {
      cache_.erase(n);
      staleZero_.insert(n);
    }
    zeroPages_.insert(n);
  }
  decltype(statementZeroed_)().swap(statementZeroed_);
  pageCount_ = statementPageCount_;
  inStatement_ = false;
  clearUndo();
}

void Pager::discard() {
  dirty_.clear();
  zeroPages_.clear();  // all past the durable end
  staleZero_.clear();
  statementZeroed_.clear();
  deadOnDisk_.clear();
  clearUndo();
  inStatement_ = false;
  pageCount_ = diskPageCount_;
  for (uint32_t n : writtenAhead_) cache_.erase(n);
  writtenAhead_.clear();
  nextWriteAheadAt_ = 0;
  if (aheadJournal_ || (file_.writable() && file_.size() > durableLength_)) {
    // Pages written ahead are cut off before their journal goes: a crash in between leaves
    // an uncommitted journal, whose recovery cuts them too.
    try {
      if (file_.size() > durableLength_) {
        file_.truncate(durableLength_);
        file_.sync();
      }
      aheadJournal_.reset();  // an uncommitted journal is removed
    } catch (const Error&) {
      // The journal stays; the next open cuts the file.
      if (aheadJournal_) aheadJournal_->keep();
      aheadJournal_.reset();
    }
  }
}

uint64_t Pager::lengthWanted() const {
  return pageCount_ > diskPageCount_ ? static_cast<uint64_t>(pageCount_) * pageSize_ : durableLength_;
}

void Pager::writeAhead() {
  if (dirty_.size() < std::max(dirtyBudget_, nextWriteAheadAt_)) return;
  requireWritable();
  std::vector<uint32_t> pages;
  for (auto& [n, data] : dirty_)
    if (n >= diskPageCount_ && !(inStatement_ && (undo_.contains(n) || bytesUndoHolds(n)))) pages.push_back(n);
  // Looking again before a quarter of the budget more is dirty would scan the dirty pages
  // over and over when most of them lie inside the file.
  nextWriteAheadAt_ = dirty_.size() - pages.size() + std::max<size_t>(dirtyBudget_ / 4, 1);
  if (pages.empty()) return;
  std::sort(pages.begin(), pages.end());
  startWritingAhead();
  writePages(pages);
  for (uint32_t n : pages) {
    auto it = dirty_.find(n);
    remember(n, std::move(it->second));
    dirty_.erase(it);
    writtenAhead_.insert(n);
  }
}

void Pager::startWritingAhead() {
  if (aheadJournal_) return;
  io::Journal::recover(file_);  // a journal left by an earlier failed checkpoint first
  aheadJournal_ = std::make_unique<io::Journal>(file_.path(), pageSize_, durableLength_);
  aheadJournal_->syncHeader();
}

uint32_t Pager::appendZeroPages(uint32_t count) {
  requireWritable();
  if (count == 0) return pageCount_;
  if (uint64_t{pageCount_} + count > 0xFFFFFFu)
    throw Error(ErrorKind::DiskFull, "The database has reached the largest size the format allows.");
  // Bytes past the pages there are now were written ahead by a statement rolled back since:
  // cut, so that the checkpoint leaves zeros there.
  uint64_t end = static_cast<uint64_t>(pageCount_) * pageSize_;
  if (file_.size() > end && end >= durableLength_) file_.truncate(end);
  if (!zeroPage_) zeroPage_ = std::make_shared<const PageData>(pageSize_, 0);
  uint32_t first = pageCount_;
  pageCount_ += count;
  zeroPages_.reserve(zeroPages_.size() + count);
  for (uint32_t n = first; n < pageCount_; ++n) zeroPages_.insert(n);
  return first;
}

void Pager::forgetAppendedFrom(uint32_t pages) {
  if (inStatement_ || pages < diskPageCount_) misuse("only pages added since the last checkpoint can be forgotten");
  if (pages >= pageCount_) return;
  uint64_t keep = std::max(static_cast<uint64_t>(pages) * pageSize_, durableLength_);
  if (file_.size() > keep) file_.truncate(keep);
  for (uint32_t n = pages; n < pageCount_; ++n) {
    dirty_.erase(n);
    if (writtenAhead_.erase(n)) cache_.erase(n);
    zeroPages_.erase(n);
    staleZero_.erase(n);
  }
  pageCount_ = pages;
}

void Pager::truncate(uint32_t pages) {
  if (inStatement_ || !dirty_.empty() || pageCount_ != diskPageCount_)
    misuse("the file can only be cut right after a checkpoint");
  if (pages >= pageCount_) return;
  requireWritable();
  file_.truncate(static_cast<uint64_t>(pages) * pageSize_);
  pageCount_ = diskPageCount_ = pages;
  durableLength_ = static_cast<uint64_t>(pages) * pageSize_;
  boost::unordered::erase_if(cache_, [pages](const auto& entry) { return entry.first >= pages; });
  // The eviction order may still name cut pages; erasing a missing key is harmless.
  try {
    file_.sync();
  } catch (const Error&) {
  }
}

void Pager::checkpoint() {
  if (inStatement_) misuse("a checkpoint cannot be taken inside a statement");
  if (dirty_.empty() && pageCount_ == diskPageCount_) {
    if (aheadJournal_ || !writtenAhead_.empty()) discard();  // written ahead, then rolled back
    return;
  }
  requireWritable();
  // Zero pages whose bytes in the file are not zero any more get zeros written.
  for (uint32_t n : staleZero_)
    if (zeroPages_.contains(n)) dirty_.emplace(n, std::make_shared<PageData>(pageSize_, 0));
  // A journal left by an earlier failed checkpoint must be played back first (not the one
  // this pager made for pages written ahead).
  if (!aheadJournal_) io::Journal::recover(file_);
  try {
    writeCheckpoint();
  } catch (...) {
    // Put the file back as it was; the changes stay in memory for a retry. If this fails
    // too, the committed journal stays and the next open repairs the file. Pages written
    // ahead are cut off by the recovery, so with those there is nothing to retry: forget.
    aheadJournal_.reset();
    try {
      io::Journal::recover(file_);
    } catch (...) {
    }
    if (!writtenAhead_.empty()) discard();
    throw;
  }
  // What was just written is what is read next (a copy is scanned right after it is made).
  for (auto& [n, data] : dirty_) remember(n, std::move(data));
  dirty_.clear();
  deadOnDisk_.clear();
  writtenAhead_.clear();
  zeroPages_.clear();  // in the file now, zero
  staleZero_.clear();
  nextWriteAheadAt_ = 0;
  diskPageCount_ = pageCount_;
  durableLength_ = file_.size();
  // The buffers freed here stay in the allocator's heap and serve the next statement's pages
  // (handing them back to the system would cost a page fault each when they are needed
  // again); writeAhead keeps what is held at any time near the budget.
}

void Pager::writeCheckpoint() {
  std::vector<uint32_t> pages;
  pages.reserve(dirty_.size());
  for (auto& [n, data] : dirty_) pages.push_back(n);
  std::sort(pages.begin(), pages.end());

  std::unique_ptr<io::Journal> journal = std::move(aheadJournal_);
  if (!journal) journal = std::make_unique<io::Journal>(file_.path(), pageSize_, durableLength_);
  // The encoded bytes of the pages as on disk, read a run of consecutive pages at a time.
  // New pages need none: truncating to the original length undoes them. Nor do pages whose
  // content on disk is dead (noteDeadOnDisk).
  constexpr size_t kRunPages = 256;
  auto needsImage = [&](uint32_t n) { return n < diskPageCount_ && !deadOnDisk_.contains(n); };
  PageData images;
  for (size_t i = 0; i < pages.size() && pages[i] < diskPageCount_;) {
    if (!needsImage(pages[i])) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pages.size() && needsImage(pages[j]) && pages[j] == pages[j - 1] + 1 && j - i < kRunPages) ++j;
    images.resize((j - i) * pageSize_);
    file_.readAt(static_cast<uint64_t>(pages[i]) * pageSize_, images);
    for (size_t k = i; k < j; ++k)
      journal->add(pages[k], std::span<const uint8_t>(images).subspan((k - i) * pageSize_, pageSize_));
    i = j;
  }
  journal->commit();
  writePages(pages);
  // Appended pages that were never changed are still in dirty_ (zeroed), so the writes
  // above reach the new end; a short original last page stays as long as it was; pages
  // written ahead and then rolled back are cut off.
  if (file_.size() != lengthWanted()) file_.truncate(lengthWanted());
  file_.sync();
  journal->remove();
}

void Pager::writePages(const std::vector<uint32_t>& pages) {
  // Runs of consecutive pages go out in one write (a large copy is mostly appended pages).
  // A plain file's pages go from their own buffers; an encoded file's are encoded in a run
  // buffer first, each with its own page number's key.
  constexpr size_t kRunPages = 256;
  const bool plain = codec_.kind == PageCodec::Kind::Plain;
  std::vector<std::span<const uint8_t>> parts;
  PageData run;
  if (!plain) run.reserve(kRunPages * pageSize_);
  uint32_t runStart = 0;
  size_t runPages = 0;
  auto flush = [&] {
    if (runPages == 0) return;
    const uint64_t at = static_cast<uint64_t>(runStart) * pageSize_;
    if (plain) file_.writeAt(at, parts);
    else file_.writeAt(at, run);
    parts.clear();
    run.clear();
    runPages = 0;
  };
  for (uint32_t n : pages) {
    if (runPages > 0 && (n != runStart + runPages || runPages >= kRunPages)) flush();
    if (runPages == 0) runStart = n;
    const PageData& page = *dirty_.at(n);
    if (plain) {
      parts.emplace_back(page);
    } else {
      size_t at = run.size();
      run.insert(run.end(), page.begin(), page.end());
      encodePage(codec_, n, std::span<uint8_t>(run).subspan(at, pageSize_));
    }
    ++runPages;
  }
  flush();
}

}  // namespace jet::page
