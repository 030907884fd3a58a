// An index from the key of a record to its position in its table: a hash
// table of positions, open addressing with linear probing. It holds no
// copy of a key; it asks the table for the key at a position when two
// hashes agree. Each entry keeps its key's hash, so growing the index
// never hashes a key again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace records {

class KeyIndex {
 public:
  // The position whose key is `key` (same bytes, same length), or -1.
  // key_at(p) gives the key of the record at position p.
  template <class KeyAt>
  int find(std::string_view key, const KeyAt& key_at) const {
    if (slots_.empty()) return -1;
    const std::uint64_t h = hash(key);
    for (std::size_t s = h & mask(); slots_[s].position >= 0; s = (s + 1) & mask())
      if (slots_[s].hash == h && key_at(slots_[s].position) == key) return slots_[s].position;
    return -1;
  }

  // Adds position p under `key`, which no position holds yet.
  void insert(int p, std::string_view key) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    place({hash(key), static_cast<std::int32_t>(p)});
    used_ += 1;
  }

  // The position whose key is `key` if there is one; otherwise adds p under
  // it and gives -1. The key is hashed once either way.
  template <class KeyAt>
  int find_or_insert(int p, std::string_view key, const KeyAt& key_at) {
    const std::uint64_t h = hash(key);
    if (!slots_.empty())
      for (std::size_t s = h & mask(); slots_[s].position >= 0; s = (s + 1) & mask())
        if (slots_[s].hash == h && key_at(slots_[s].position) == key) return slots_[s].position;
    if ((used_ + 1) * 2 > slots_.size()) grow();
    place({h, static_cast<std::int32_t>(p)});
    used_ += 1;
    return -1;
  }

  // Takes out the entry of position p, whose key is `key`.
  void erase(int p, std::string_view key) {
    if (slots_.empty()) return;
    std::size_t s = hash(key) & mask();
    while (slots_[s].position != p) {
      if (slots_[s].position < 0) return;
      s = (s + 1) & mask();
    }
    close_gap(s);
    used_ -= 1;
  }

  // Every position after p names one less: the record at p has left its
  // table and the later ones moved down.
  void lower_positions_after(int p) {
    for (Slot& slot : slots_)
      if (slot.position > p) slot.position -= 1;
  }

  std::size_t size() const { return used_; }

 private:
  struct Slot {
    std::uint64_t hash;
    std::int32_t position;  // -1: empty
  };

  static std::uint64_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  std::size_t mask() const { return slots_.size() - 1; }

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
