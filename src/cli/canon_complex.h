// Rendering of complex columns (attachments, multi-value, version history) in the
// canonical dump: the cell's items from the column's flat table, sorted by their JSON text.
#pragma once
#include <memory>
#include <string>

#include "jet/format/table_def.h"
#include "jet/format/value.h"
#include "jet/store/database.h"

namespace canon {

class ComplexRenderer {
 public:
  ComplexRenderer(jet::Database& db, uint32_t tablePage);
  ~ComplexRenderer();
  // The JSON array of the cell's items (or "null" for a null cell).
  std::string render(const jet::format::ColumnDef& column, const jet::Value& cell);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace canon
