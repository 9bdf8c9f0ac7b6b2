/*
 * Pins the table on construction and unpins it on destruction, while db_ keeps the database alive.
 */
#include "jet/store/table_pin.h"

#include "jet/store/database.h"

namespace jet {

TablePin::TablePin(std::shared_ptr<Database> db, uint32_t tdefPage) : db_(std::move(db)), tdefPage_(tdefPage) {
  db_->pinTable(tdefPage_);
}

TablePin::~TablePin() { db_->unpinTable(tdefPage_); }

}  // namespace jet
