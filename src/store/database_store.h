// The store of a --database run on SQLite (database_records_store.h).
#pragma once

#include "store/database.h"
#include "store/database_records_store.h"

namespace store {

using DatabaseStore = DatabaseRecordsStore<Database>;

}  // namespace store
