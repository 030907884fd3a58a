// An index from the key of a record to the slot its table keeps it in
// (called its position here: any number the table gives): a hash table of
// such numbers, open addressing with linear probing, at most three
// quarters full. The number of a record never changes while it is in the
// table, so no change renumbers the index. It holds no copy of a key; it
// asks the table for the key at a position when two hashes agree. Each entry keeps 32 bits of its
// key's hash, enough to place it in any index a table of a million records
// needs, so growing the index never hashes a key again; an entry is eight
// bytes, so that the index of a large table stays in the caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace records {

class KeyIndex {
 public:
  using Hash = std::uint32_t;

  // The hash under which a key is placed.
  // Eight bytes at a time, each block mixed in by a multiply, and every
  // bit of the sum spread over the low 32 at the end; short keys (a
  // student number, a course number) take one or two blocks and no call.
  static Hash hash_of(std::string_view key) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
    std::uint64_t h = k ^ key.size();
    const char* p = key.data();
    std::size_t n = key.size();
    for (; n >= 8; n -= 8, p += 8) h = mixed(h ^ load_bytes(p, 8));
    if (n > 0) h = mixed(h ^ load_bytes(p, n));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    h ^= h >> 33;
    return static_cast<Hash>(h);
  }

  // The position whose key is `key` (same bytes, same length), or -1.
  // key_at(p) gives the key of the record at position p.
  template <class KeyAt>
  int find(std::string_view key, const KeyAt& key_at) const {
    return find(key, hash_of(key), key_at);
  }

  // The same for a key whose hash is known.
  template <class KeyAt>
  int find(std::string_view key, Hash h, const KeyAt& key_at) const {
    if (slots_.empty()) return -1;
    for (std::size_t s = h & mask(); slots_[s].position >= 0; s = (s + 1) & mask())
      if (slots_[s].hash == h && same_key(key_at(slots_[s].position), key))
        return slots_[s].position;
    return -1;
  }

  // Asks the processor for the slot where a search for the hash starts, so
  // that a search a little later finds it in the cache.
  void prefetch(Hash h) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[h & mask()]);
  }

  // The first position filed under the hash, -1 when none is: where a
  // search for a key of that hash most likely ends.
  int likely_position(Hash h) const {
    if (slots_.empty()) return -1;
    for (std::size_t s = h & mask(); slots_[s].position >= 0; s = (s + 1) & mask())
      if (slots_[s].hash == h) return slots_[s].position;
    return -1;
  }

  // Adds position p under `key`, which no position holds yet.
  void insert(int p, std::string_view key) {
    if (full()) grow();
    place({hash_of(key), static_cast<std::int32_t>(p)});
    used_ += 1;
  }

  // The position whose key is `key` if there is one; otherwise adds p under
  // it and gives -1. The key is hashed once either way.
  template <class KeyAt>
  int find_or_insert(int p, std::string_view key, const KeyAt& key_at) {
    return find_or_insert(p, key, hash_of(key), key_at);
  }

  // The same for a key whose hash is known.
  template <class KeyAt>
  int find_or_insert(int p, std::string_view key, Hash h, const KeyAt& key_at) {
    if (!slots_.empty())
      for (std::size_t s = h & mask(); slots_[s].position >= 0; s = (s + 1) & mask())
        if (slots_[s].hash == h && same_key(key_at(slots_[s].position), key))
          return slots_[s].position;
    if (full()) grow();
    place({h, static_cast<std::int32_t>(p)});
    used_ += 1;
    return -1;
  }

  // Takes out the entry of position p, whose key is `key`.
  void erase(int p, std::string_view key) {
    if (slots_.empty()) return;
    std::size_t s = hash_of(key) & mask();
    while (slots_[s].position != p) {
      if (slots_[s].position < 0) return;
      s = (s + 1) & mask();
    }
    close_gap(s);
    used_ -= 1;
  }

  // Slots enough for n keys, taken at once: growing to them key by key
  // would hold the old slots and the new side by side at each doubling.
  void reserve(std::size_t n) {
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while (n * 4 > slots * 3) slots *= 2;
    if (slots == slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{0, -1});
    for (const Slot& slot : old)
      if (slot.position >= 0) place(slot);
  }

  std::size_t size() const { return used_; }

 private:
  // Whether two keys are the same bytes: compared where they stand, since
  // a key is a few bytes and a call would cost more than the comparison.
  static bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k]) return false;
    return true;
  }

  // Up to eight bytes, the first lowest, whatever the machine's order.
  static std::uint64_t load_bytes(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t b = 0; b < n; ++b)
      w |= std::uint64_t{static_cast<unsigned char>(p[b])} << (8 * b);
    return w;
  }

  static std::uint64_t mixed(std::uint64_t h) {
    h *= 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
  }

  struct Slot {
    Hash hash;
    std::int32_t position;  // -1: empty
  };

  std::size_t mask() const { return slots_.size() - 1; }
  // One more key would fill more than three quarters of the slots.
  bool full() const { return (used_ + 1) * 4 > slots_.size() * 3; }

  void place(Slot entry) {
    std::size_t s = entry.hash & mask();
    while (slots_[s].position >= 0) s = (s + 1) & mask();
    slots_[s] = entry;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{0, -1});
    for (const Slot& slot : old)
      if (slot.position >= 0) place(slot);
  }

  // Empties slot s and moves up each later entry of its run that the gap
  // would cut off from its home slot, so that every search still finds it.
  void close_gap(std::size_t s) {
    std::size_t gap = s;
    for (std::size_t next = (gap + 1) & mask(); slots_[next].position >= 0;
         next = (next + 1) & mask()) {
      std::size_t home = slots_[next].hash & mask();
      // The entry at next may fill the gap when its home is not in (gap, next].
      bool home_after_gap =
          gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
      if (!home_after_gap) {
        slots_[gap] = slots_[next];
        gap = next;
      }
    }
    slots_[gap] = Slot{0, -1};
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace records
