// The store of a run on a PostgreSQL server (database_records_store.h).
#pragma once

#include "store/database_records_store.h"
#include "store/server_database.h"

namespace store {

using ServerStore = DatabaseRecordsStore<ServerDatabase>;

}  // namespace store
