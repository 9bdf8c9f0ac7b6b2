// The properties Access keeps for a catalog object (its MSysObjects row's LvProp blob), and
// what the engine takes from them: the result types of a table's calculated columns.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/property_blob.h"
#include "jet/format/table_def.h"

namespace jet {

class Database;

// The property maps of the local table whose definition starts at tdefPage (none when its
// catalog row has no blob). DamagedFile for a blob that cannot be decoded.
std::vector<format::PropertyMap> tableProperties(Database& db, uint32_t tdefPage);

// Gives each calculated column of a table its result type (the column's ResultType
// property); a Decimal result gets the largest precision, its values carrying their scale.
// A column without the property keeps its descriptor's type.
void resolveCalculatedColumns(Database& db, uint32_t tdefPage, format::TableDef& def);

}  // namespace jet
