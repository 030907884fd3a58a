#include "store/wal_index_watch.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "store/libsqlite.h"

namespace store {

namespace {

// The index's format version, the first field of its header; any other
// value means the memory is not an index this watch understands.
constexpr std::uint32_t index_version = 3007000;
// SQLite maps the index in regions of this size; the header opens the first.
constexpr int region_bytes = 32768;

}  // namespace

WalIndexWatch::WalIndexWatch(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (lite().sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
    return;
  volatile void* region = nullptr;
  // The first region is mapped already once the connection has read in
  // WAL mode; asking for it without growing the file maps nothing new.
  if (file->pMethods->xShmMap(file, 0, region_bytes, 0, &region) != SQLITE_OK || !region) return;
  header_ = static_cast<const volatile unsigned char*>(region);
  std::uint32_t version = 0;
  for (std::size_t k = 0; k < sizeof version; ++k)
    reinterpret_cast<unsigned char*>(&version)[k] = header_[k];
  if (version != index_version) header_ = nullptr;
}

WalIndexWatch::Since WalIndexWatch::look() {
  if (!header_) return Since::perhaps_changed;
  std::array<unsigned char, header_bytes> now;
  for (std::size_t k = 0; k < header_bytes; ++k) now[k] = header_[k];
  // What is read of the database after this reads no older than the header.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (seen_any_ && now == seen_) return Since::unchanged;
  seen_ = now;
  seen_any_ = true;
  return Since::perhaps_changed;
}

}  // namespace store
