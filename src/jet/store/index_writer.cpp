#include "jet/store/index_writer.h"

#include <algorithm>

#include "jet/error.h"
#include "jet/format/index_page.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/map_writer.h"

namespace jet {

namespace {

using format::IndexPage;
using Entry = std::vector<uint8_t>;
constexpr size_t kChildPointerSize = 4;
// A leaf entry ends with the row it points to: 3 bytes of page and 1 of row.
constexpr size_t kRowPointerSize = 4;
constexpr uint8_t kUniqueIndex = 0x01;
constexpr uint8_t kNullAscending = 0x00, kNullDescending = 0xFF;

const char* const kDuplicateKey =
    "The changes you requested to the table were not successful because they would create duplicate values in the "
    "index, primary key, or relationship. Change the data in the field or fields that contain duplicate data, remove "
    "the index, or redefine the index to permit duplicate entries and try again.";

// Whether two entries of a unique index clash: the same key, unless that key starts with a
// Null (a unique index takes any number of rows whose first field is Null).
bool clash(const Entry& a, const Entry& b) {
  if (a.size() != b.size() || a.size() <= kRowPointerSize) return false;
  if (a[0] == kNullAscending || a[0] == kNullDescending) return false;
  return std::equal(a.begin(), a.end() - kRowPointerSize, b.begin());
}

// A node's entry for a child: the largest leaf entry below the child, then the child's page
// (big-endian).
Entry separator(const Entry& largest, uint32_t child) {
  Entry s = largest;
  s.insert(s.end(), {static_cast<uint8_t>(child >> 24), static_cast<uint8_t>(child >> 16),
                     static_cast<uint8_t>(child >> 8), static_cast<uint8_t>(child)});
  return s;
}

// One index's tree during one change.
class Tree {
 public:
  Tree(Database& db, uint32_t tdefPage, size_t realIndex) : db_(db) {
    auto def = db.tableDef(tdefPage);
    if (realIndex >= def->realIndexes.size()) throw Error(ErrorKind::InvalidArgument, "no such real index");
    root_ = def->realIndexes[realIndex].rootPage;
    unique_ = (def->realIndexes[realIndex].flags & kUniqueIndex) != 0;
    map_ = def->realIndexes[realIndex].map;
    owner_ = tdefPage;
  }

  void insert(const Entry& e) {
    auto path = descend(e);
    IndexPage& leaf = path.back().page;
    auto at = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), e);
    if (at != leaf.entries.end() && *at == e) throw Error(ErrorKind::InvalidArgument, "the index already holds this entry");
    if (unique_) refuseClash(leaf, at, e);
    bool appendsLargest = at == leaf.entries.end() && leaf.next == 0;
    leaf.entries.insert(at, e);
    settle(path, appendsLargest);
  }

  void remove(const Entry& e) {
    auto path = descend(e);
    IndexPage& leaf = path.back().page;
    auto at = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), e);
    if (at == leaf.entries.end() || *at != e) throw Error(ErrorKind::InvalidArgument, "the index does not hold this entry");
    leaf.entries.erase(at);
    prune(path);
  }

 private:
  // Entries with one key sit side by side, so a clash is with the entry just before the
  // new one or just after it, on this leaf or at the near end of a neighbour.
  void refuseClash(const IndexPage& leaf, std::vector<Entry>::const_iterator at, const Entry& e) {
    if (at != leaf.entries.begin()) {
      if (clash(*(at - 1), e)) throw Error(ErrorKind::InvalidArgument, kDuplicateKey);
    } else if (leaf.prev != 0) {
      IndexPage before = load(leaf.prev);
      if (!before.entries.empty() && clash(before.entries.back(), e)) throw Error(ErrorKind::InvalidArgument, kDuplicateKey);
    }
    if (at != leaf.entries.end()) {
      if (clash(*at, e)) throw Error(ErrorKind::InvalidArgument, kDuplicateKey);
    } else if (leaf.next != 0) {
      IndexPage after = load(leaf.next);
      if (!after.entries.empty() && clash(after.entries.front(), e)) throw Error(ErrorKind::InvalidArgument, kDuplicateKey);
    }
  }

  struct Step {
    uint32_t number;
    IndexPage page;
    size_t child = 0;  // nodes: the entry followed, entries.size() for the tail
  };

  IndexPage load(uint32_t n) { return format::decodeIndexPage(*db_.pager().read(n), db_.layout()); }
  void store(uint32_t n, const IndexPage& p) {
    auto bytes = format::encodeIndexPage(p, db_.layout());
    db_.pager().modify(n) = std::move(bytes);
  }

  static uint32_t childAt(const IndexPage& node, size_t i) {
    return i < node.entries.size() ? format::be32(node.entries[i], node.entries[i].size() - kChildPointerSize)
                                   : node.tail;
  }
  // The largest leaf entry of a page's subtree: a node's is its tail's.
  Entry largest(const IndexPage& p) {
    if (p.type == format::kPageIndexLeaf) return p.entries.empty() ? Entry{} : p.entries.back();
    if (p.tail == 0) damaged("an index node has no tail page");
    return largest(load(p.tail));
  }

  // From the root to the leaf where `e` belongs: the first child whose largest entry is not
  // below `e`, else the tail.
  std::vector<Step> descend(const Entry& e) {
    std::vector<Step> path;
    uint32_t n = root_;
    for (size_t depth = 0;; ++depth) {
      if (depth > 32) damaged("an index tree is deeper than any real one");
      Step s{n, load(n), 0};
      if (s.page.owner != owner_) damaged("an index page names another table");
      if (s.page.type == format::kPageIndexLeaf) {
        path.push_back(std::move(s));
        return path;
      }
      auto& es = s.page.entries;
      while (s.child < es.size() && Entry(es[s.child].begin(), es[s.child].end() - kChildPointerSize) < e) ++s.child;
      n = childAt(s.page, s.child);
      path.push_back(std::move(s));
    }
  }

  uint32_t newPage() {
    uint32_t n = freemap::allocatePage(db_);
    addPageToMap(db_, map_, n);
    return n;
  }

  // Entries [0, cut) stay, the rest move right; the cut halves the bytes.
  static size_t middle(const IndexPage& p) {
    size_t total = 0, run = 0;
    for (const auto& e : p.entries) total += e.size();
    size_t cut = 0;
    while (cut + 1 < p.entries.size() && run + p.entries[cut].size() <= total / 2) run += p.entries[cut++].size();
    return std::max<size_t>(cut, 1);
  }

  // Splits `p` into a left part (kept in p) and a right page returned, for a node keeping
  // children [0, cut] left (the cut child becomes the left tail).
  static IndexPage splitOff(IndexPage& p, size_t cut) {
    IndexPage right = p;
    right.entries.assign(p.entries.begin() + static_cast<std::ptrdiff_t>(cut), p.entries.end());
    p.entries.resize(cut);
    if (p.type == format::kPageIndexNode) {
      // The last left entry's child becomes the left tail; its separator moves up.
      p.tail = childAt(p, p.entries.size() - 1);
      p.entries.pop_back();
    }
    return right;
  }

  // Writes the path back from the leaf up, splitting pages that no longer fit and
  // correcting each parent's entry for the child below it.
  void settle(std::vector<Step>& path, bool appendsLargest) {
    const auto& L = db_.layout();
    for (size_t d = path.size(); d-- > 0;) {
      Step& s = path[d];
      bool isRoot = d == 0;
      if (!format::fitsIndexPage(s.page, L)) {
        size_t cut = s.page.type == format::kPageIndexLeaf && appendsLargest ? s.page.entries.size() - 1 : middle(s.page);
        if (s.page.type == format::kPageIndexNode) cut = std::max<size_t>(cut, 1);
        IndexPage left = s.page;
        IndexPage right = splitOff(left, cut);
        if (isRoot) {
          uint32_t ln = newPage(), rn = newPage();
          left.prev = 0;
          left.next = rn;
          right.prev = ln;
          right.next = 0;
          store(ln, left);
          store(rn, right);
          IndexPage root;
          root.type = format::kPageIndexNode;
          root.level = static_cast<uint8_t>(s.page.level + 1);
          root.owner = owner_;
          root.entries.push_back(separator(largest(left), ln));
          root.tail = rn;
          s.page = root;
          continue;  // a node of two entries fits; it is stored below
        }
        uint32_t rn = newPage();
        right.prev = s.number;
        right.next = s.page.next;
        left.next = rn;
        if (right.next != 0) {
          IndexPage after = load(right.next);
          after.prev = rn;
          store(right.next, after);
        }
        store(s.number, left);
        store(rn, right);
        // The parent now names the left part by its largest entry and the right part where
        // the old page was (an entry, or the tail).
        Step& parent = path[d - 1];
        auto& pe = parent.page.entries;
        auto pos = pe.begin() + static_cast<std::ptrdiff_t>(parent.child);
        if (parent.child < pe.size()) {
          *pos = separator(largest(right), rn);
        } else {
          parent.page.tail = rn;
        }
        pe.insert(pe.begin() + static_cast<std::ptrdiff_t>(parent.child), separator(largest(left), s.number));
        continue;
      }
      store(s.number, s.page);
      if (!isRoot) refreshSeparator(path[d - 1], s.number, s.page);
    }
    if (!path.empty() && !format::fitsIndexPage(path[0].page, L)) damaged("an index root cannot be split");
    store(path[0].number, path[0].page);
  }

  void refreshSeparator(Step& parent, uint32_t child, const IndexPage& page) {
    if (parent.child >= parent.page.entries.size()) return;  // the tail has no entry
    Entry big = largest(page);
    if (!big.empty()) parent.page.entries[parent.child] = separator(big, child);
  }

  // After a removal: drop pages that became empty (never the root), then write the rest.
  void prune(std::vector<Step>& path) {
    for (size_t d = path.size(); d-- > 0;) {
      Step& s = path[d];
      bool empty = s.page.entries.empty() && (s.page.type == format::kPageIndexLeaf || s.page.tail == 0);
      if (d == 0) {
        if (empty) s.page = IndexPage{format::kPageIndexLeaf, 0, owner_, 0, 0, 0, {}};
        store(s.number, s.page);
        return;
      }
      Step& parent = path[d - 1];
      if (!empty) {
        store(s.number, s.page);
        refreshSeparator(parent, s.number, s.page);
        continue;
      }
      unlink(s);
      auto& pe = parent.page.entries;
      if (parent.child < pe.size()) {
        pe.erase(pe.begin() + static_cast<std::ptrdiff_t>(parent.child));
      } else if (!pe.empty()) {
        parent.page.tail = childAt(parent.page, pe.size() - 1);
        pe.pop_back();
      } else {
        parent.page.tail = 0;
      }
    }
  }

  void unlink(const Step& s) {
    if (s.page.prev != 0) {
      IndexPage before = load(s.page.prev);
      before.next = s.page.next;
      store(s.page.prev, before);
    }
    if (s.page.next != 0) {
      IndexPage after = load(s.page.next);
      after.prev = s.page.prev;
      store(s.page.next, after);
    }
    // A zeroed page (type 00) is one the free map may hand out again.
    auto& bytes = db_.pager().modify(s.number);
    std::fill(bytes.begin(), bytes.end(), 0);
    removePageFromMap(db_, map_, s.number);
    freemap::freePage(db_, s.number);
  }

  Database& db_;
  uint32_t root_ = 0;
  uint32_t owner_ = 0;
  bool unique_ = false;
  format::RowPointer map_;
};

// One level of a tree built bottom-up: the pages written so far and the largest leaf entry
// under each.
struct BuiltPage {
  uint32_t number;
  Entry largest;
};

class Builder {
 public:
  Builder(Database& db, uint32_t tdefPage, const format::RealIndexDef& index)
      : db_(db), owner_(tdefPage), root_(index.rootPage), map_(index.map) {}

  void build(const std::vector<Entry>& entries) {
    std::vector<BuiltPage> level = packLeaves(entries);
    uint8_t height = 0;
    while (level.size() > 1) level = packNodes(level, ++height);
    if (!added_.empty()) addPagesToMap(db_, map_, added_);
  }

 private:
  // Pages are filled greedily: an entry goes on the current page while the page still fits
  // (a page past half full is checked with the encoder's own test, which knows the shared
  // prefix); a level that fits one page is the root.
  std::vector<BuiltPage> packLeaves(const std::vector<Entry>& entries) {
    std::vector<IndexPage> pages;
    IndexPage page = blank(format::kPageIndexLeaf, 0);
    size_t bytes = 0;
    for (const auto& e : entries) {
      page.entries.push_back(e);
      bytes += e.size();
      if (bytes > db_.layout().pageSize / 2 && !format::fitsIndexPage(page, db_.layout())) {
        page.entries.pop_back();
        if (page.entries.empty()) throw Error(ErrorKind::InvalidArgument, "An index entry does not fit an index page.");
        pages.push_back(std::move(page));
        page = blank(format::kPageIndexLeaf, 0);
        page.entries.push_back(e);
        bytes = e.size();
      }
    }
    pages.push_back(std::move(page));
    return place(pages);
  }

  // A node names each child but its last by the child's largest entry and page; the last
  // child is its tail. Every node gets two children at least, so that it has an entry and
  // a tail.
  std::vector<BuiltPage> packNodes(const std::vector<BuiltPage>& children, uint8_t height) {
    std::vector<size_t> counts;  // children per node
    IndexPage trial = blank(format::kPageIndexNode, height);
    size_t bytes = 0;
    for (const auto& c : children) {
      Entry s = separator(c.largest, c.number);
      bytes += s.size();
      trial.entries.push_back(std::move(s));
      // The entry of the last child is dropped for the tail, so a node of k children fits
      // when its first k entries do.
      if (trial.entries.size() > 2 && bytes > db_.layout().pageSize / 2 && !format::fitsIndexPage(trial, db_.layout())) {
        counts.push_back(trial.entries.size() - 1);
        Entry last = std::move(trial.entries.back());
        trial.entries.clear();
        bytes = last.size();
        trial.entries.push_back(std::move(last));
      }
    }
    counts.push_back(trial.entries.size());
    if (counts.size() > 1 && counts.back() == 1) {
      --counts[counts.size() - 2];
      ++counts.back();
    }
    std::vector<IndexPage> pages;
    std::vector<Entry> largest;
    for (size_t i = 0, next = 0; i < counts.size(); ++i) {
      IndexPage page = blank(format::kPageIndexNode, height);
      for (size_t k = 0; k + 1 < counts[i]; ++k, ++next)
        page.entries.push_back(separator(children[next].largest, children[next].number));
      page.tail = children[next].number;
      largest.push_back(children[next].largest);  // a node's largest entry is its tail's
      ++next;
      pages.push_back(std::move(page));
    }
    auto built = place(pages);
    for (size_t i = 0; i < built.size(); ++i) built[i].largest = std::move(largest[i]);
    return built;
  }

  // Numbers the pages of one level (the root's when there is one page), links them and
  // writes them.
  std::vector<BuiltPage> place(std::vector<IndexPage>& pages) {
    std::vector<BuiltPage> out;
    for (size_t i = 0; i < pages.size(); ++i) {
      uint32_t n = pages.size() == 1 ? root_ : freemap::allocatePage(db_);
      if (n != root_) added_.push_back(n);
      out.push_back({n, pages[i].entries.empty() ? Entry{} : pages[i].entries.back()});
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      pages[i].prev = i == 0 ? 0 : out[i - 1].number;
      pages[i].next = i + 1 == pages.size() ? 0 : out[i + 1].number;
      db_.pager().modify(out[i].number) = format::encodeIndexPage(pages[i], db_.layout());
    }
    return out;
  }

  IndexPage blank(uint8_t type, uint8_t level) const {
    IndexPage p;
    p.type = type;
    p.level = level;
    p.owner = owner_;
    return p;
  }

  Database& db_;
  uint32_t owner_;
  uint32_t root_;
  format::RowPointer map_;
  std::vector<uint32_t> added_;
};

}  // namespace

bool indexIsEmpty(Database& db, uint32_t tdefPage, size_t realIndex) {
  auto def = db.tableDef(tdefPage);
  if (realIndex >= def->realIndexes.size()) throw Error(ErrorKind::InvalidArgument, "no such real index");
  auto root = format::decodeIndexPage(*db.pager().read(def->realIndexes[realIndex].rootPage), db.layout());
  return root.type == format::kPageIndexLeaf && root.entries.empty();
}

void fillEmptyIndex(Database& db, uint32_t tdefPage, size_t realIndex, std::vector<std::vector<uint8_t>> entries) {
  if (entries.empty()) return;
  if (!indexIsEmpty(db, tdefPage, realIndex)) throw Error(ErrorKind::InvalidArgument, "the index already holds entries");
  auto def = db.tableDef(tdefPage);
  const auto& index = def->realIndexes[realIndex];
  std::sort(entries.begin(), entries.end());
  for (size_t i = 1; i < entries.size(); ++i) {
    const auto& a = entries[i - 1];
    const auto& b = entries[i];
    if (a == b) throw Error(ErrorKind::InvalidArgument, "the index already holds this entry");
    if ((index.flags & kUniqueIndex) && clash(a, b)) throw Error(ErrorKind::InvalidArgument, kDuplicateKey);
  }
  Builder(db, tdefPage, index).build(entries);
  countIndexEntries(db, tdefPage, realIndex, static_cast<uint32_t>(entries.size()));
  db.invalidate(tdefPage);
}

void countIndexEntries(Database& db, uint32_t tdefPage, size_t realIndex, uint32_t added) {
  const auto& L = db.layout();
  size_t at = L.tdefBodyStart + realIndex * L.realIndexCountSize + 4;
  auto& page = db.pager().modify(tdefPage);
  if (at + 4 > page.size()) return;  // on a continuation page: leave it, it is only a statistic
  format::put32(page, at, format::le32(page, at) + added);
}

void insertIndexEntry(Database& db, uint32_t tdefPage, size_t realIndex, const std::vector<uint8_t>& entry) {
  Tree(db, tdefPage, realIndex).insert(entry);
}

void removeIndexEntry(Database& db, uint32_t tdefPage, size_t realIndex, const std::vector<uint8_t>& entry) {
  Tree(db, tdefPage, realIndex).remove(entry);
}

void bumpIndexUniqueCount(Database& db, uint32_t tdefPage, size_t realIndex) {
  const auto& L = db.layout();
  size_t at = L.tdefBodyStart + realIndex * L.realIndexCountSize + 4;
  if (at + 4 > L.pageSize) throw Error(ErrorKind::Unsupported, "an index count record past the first definition page");
  auto& page = db.pager().modify(tdefPage);
  format::put32(page, at, format::le32(page, at) + 1);
  db.invalidate(tdefPage);
}

}  // namespace jet
