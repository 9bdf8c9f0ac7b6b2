// Keeping an index's b-tree up to date: adding and removing one entry (key + row pointer,
// see format/index_key.h). The root page never moves, so the definition's root pointer
// stays right: a root that overflows hands its entries to two new children and becomes a
// node one level up. Leaves (and nodes of one level) stay doubly linked; a node's entry
// for a child is the largest leaf entry below that child followed by the child's page
// (4 bytes, big-endian), except for the rightmost child, which the node's tail names.
// New pages come from the free map and join the index's usage map. Call inside
// Database::writeStatement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jet {

class Database;

// InvalidArgument when the index already holds the entry or, for a unique index, another
// entry with its key (unless the key starts with a Null), with the message Access gives.
void insertIndexEntry(Database& db, uint32_t tdefPage, size_t realIndex, const std::vector<uint8_t>& entry);
// InvalidArgument when the index does not hold the entry. A leaf that becomes empty leaves
// the tree (unless it is the root) and goes back to the free map.
void removeIndexEntry(Database& db, uint32_t tdefPage, size_t realIndex, const std::vector<uint8_t>& entry);

// Whether the index holds no entry (its root is an empty leaf).
bool indexIsEmpty(Database& db, uint32_t tdefPage, size_t realIndex);

// Writes every entry of an index that holds none yet, in one pass: leaves filled in order
// as appending the entries one by one would fill them, then the levels of nodes above,
// the top one on the root page. Much faster than one insert per entry for a table filled
// from empty. InvalidArgument when the index is not empty, when an entry is given twice, or
// when two entries clash in a unique index (as insertIndexEntry).
void fillEmptyIndex(Database& db, uint32_t tdefPage, size_t realIndex, std::vector<std::vector<uint8_t>> entries);

// Adds `added` to the definition's unique-entry count of a real index, as Access does for
// every entry added (it never counts down; it recounts only when it compacts). A count
// record on a continuation page is left as it is: it is only a statistic.
void countIndexEntries(Database& db, uint32_t tdefPage, size_t realIndex, uint32_t added);

// Adds one to the definition's unique-entry count of a real index, as Access does for each
// insert (it never counts down). The count lies on the first TDEF page; Unsupported if not.
void bumpIndexUniqueCount(Database& db, uint32_t tdefPage, size_t realIndex);

}  // namespace jet
