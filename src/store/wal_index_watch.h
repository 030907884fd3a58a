// Whether another connection may have committed to an SQLite database in
// WAL mode since the last time we asked, answered from the WAL index that
// every connection shares (the `-shm` file beside the database, which
// SQLite keeps mapped in memory) without a system call.
//
// Every commit rewrites the index's header (its change counter, the last
// frame, the checksums), so a header equal to the one seen last means no
// commit came between. A header that differs means only "perhaps": a
// checkpoint or the WAL's restart changes it too, and the caller then asks
// the database itself. The header is read before that question is asked,
// so that a commit made while it is answered changes the header again.
#pragma once

#include <array>
#include <cstddef>

struct sqlite3;

namespace store {

class WalIndexWatch {
 public:
  // The index of the connection's main database, through the connection's
  // own mapping of it: no descriptor of ours, whose closing would drop the
  // locks the connection holds on the file. Where the connection has no
  // index in shared memory, every question answers "perhaps".
  explicit WalIndexWatch(sqlite3* db);

  enum class Since { unchanged, perhaps_changed };
  // Compares the header with the one seen at the last question, and keeps
  // the one seen now for the next.
  Since look();

 private:
  // The header's two copies: a writer changes the second, then the first.
  static constexpr std::size_t header_bytes = 96;
  const volatile unsigned char* header_ = nullptr;
  std::array<unsigned char, header_bytes> seen_{};
  bool seen_any_ = false;
};

}  // namespace store
