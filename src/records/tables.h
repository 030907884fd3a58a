// The three record tables of a run: students, courses and selections, and
// their counters, as one value.
//
// A table holds its records and nothing past them. A student and a course
// are found by key through an index kept right through every change, so
// every change to a table goes through the functions here.
//
// A record is kept in a slot that stays its own from its entry to its
// removal; the screens see positions, 0..size()-1 in entry order, a
// removal closing the gap. While no record has left from before the last
// one, slot and position are the same number and nothing maps them. The
// first such removal sets up the two maps (position to slot, slot to
// position), and from then on a removal costs a move of the first map and
// one pass over the second, four bytes a record, instead of moving the
// records and renumbering every selection; the slot it frees takes the
// next record entered. A selection names its student and its course by
// slot, so a removal only drops the selections that name the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/key_index.h"
#include "records/limits.h"
#include "records/record_types.h"
#include "records/text.h"

namespace records {

// Records in slots, shown at positions 0..size()-1, with an index from key
// to slot. The keys are also kept side by side in an array of their own,
// so that a search compares keys without reaching into the records, which
// lie far apart in a large table.
template <class Record, Text Record::*Key>
class KeyedTable {
 public:
  int size() const { return static_cast<int>(rows_.size() - free_.size()); }
  const Record& operator[](int p) const { return rows_[at(slot_at(p))]; }
  const Record& operator[](Slot s) const { return rows_[at(s)]; }

  // The slot of the record at position p, and the position of the record
  // in slot s (a slot that holds a record).
  Slot slot_at(int p) const {
    return in_entry_order() ? Slot(p) : order_[static_cast<std::size_t>(p)];
  }
  int position_of(Slot s) const { return in_entry_order() ? s.at : position_of_[at(s)]; }

  // Whether slot s holds a record.
  bool holds(Slot s) const {
    return s.at >= 0 && at(s) < rows_.size() && (in_entry_order() || position_of_[at(s)] >= 0);
  }

  // The position of the record whose key is exactly `key`, or -1.
  int find(std::string_view key) const { return find(key, KeyIndex::hash_of(key)); }

  // The same for a key whose hash (KeyIndex::hash_of) is known.
  int find(std::string_view key, KeyIndex::Hash h) const {
    std::optional<Slot> s = find_slot(key, h);
    return s ? position_of(*s) : -1;
  }

  // The slot of the record whose key is exactly `key`, if one has it.
  std::optional<Slot> find_slot(std::string_view key) const {
    return find_slot(key, KeyIndex::hash_of(key));
  }
  std::optional<Slot> find_slot(std::string_view key, KeyIndex::Hash h) const {
    int s = index_.find(key, h, [this](int k) { return key_at(Slot(k)); });
    if (s < 0) return std::nullopt;
    return Slot(s);
  }

  // Readies the index for a search of a key of that hash soon.
  void prefetch(KeyIndex::Hash h) const { index_.prefetch(h); }

  // Readies the key that a search of a key of that hash most likely
  // compares, once the index is ready.
  void prefetch_key(KeyIndex::Hash h) const {
    int s = index_.likely_position(h);
    if (s < 0) return;
    // A key of the default widths lies within its sixteen bytes, which
    // lie within one cache line.
    __builtin_prefetch(&keys_[static_cast<std::size_t>(s)]);
  }

  // Adds a record at the end; its key is held by no other record.
  void push_back(Record r) {
    const Slot s = next_slot();
    index_.insert(s.at, r.*Key);
    take(s, std::move(r));
  }

  // Adds a record at the end unless another holds its key; whether it did.
  bool push_back_if_new(Record r) {
    const KeyIndex::Hash h = KeyIndex::hash_of(r.*Key);
    return push_back_if_new(std::move(r), h);
  }

  // The same for a record whose key's hash is known.
  bool push_back_if_new(Record r, KeyIndex::Hash h) {
    const Slot s = next_slot();
    if (index_.find_or_insert(s.at, r.*Key, h, [this](int k) { return key_at(Slot(k)); }) >= 0)
      return false;
    take(s, std::move(r));
    return true;
  }

  // Replaces the record at p; the new key is held by no other record.
  void replace(int p, Record r) {
    const Slot s = slot_at(p);
    index_.erase(s.at, key_at(s));
    index_.insert(s.at, r.*Key);
    keys_[at(s)] = r.*Key;
    rows_[at(s)] = std::move(r);
  }

  // Removes the record at p; each later one moves down one place on
  // screen, and stays in its slot.
  void erase(int p) {
    const Slot s = slot_at(p);
    index_.erase(s.at, key_at(s));
    if (in_entry_order() && p + 1 == size()) {
      keys_.pop_back();
      rows_.pop_back();
      return;
    }
    map_positions();
    order_.erase(order_.begin() + p);
    for (std::int32_t& q : position_of_) q -= q > p ? 1 : 0;
    position_of_[at(s)] = -1;
    keys_[at(s)] = Text();
    rows_[at(s)] = Record();
    free_.push_back(s);
  }

  // Room for n records without moving any. The index grows as keys come,
  // so that it stays as small as the keys it holds.
  void reserve(std::size_t n) {
    rows_.reserve(n);
    keys_.reserve(n);
  }

  // Index slots for n keys now, when n is known to be about the keys to
  // come, so that the index never doubles on the way there.
  void reserve_index(std::size_t n) { index_.reserve(n); }

  // The bytes set aside for records: the first's place and the room's size.
  const void* room() const { return rows_.data(); }
  std::size_t room_bytes() const { return rows_.capacity() * sizeof(Record); }

  // The key of the record at p, and of the record in slot s.
  std::string_view key_at(int p) const { return key_at(slot_at(p)); }
  std::string_view key_at(Slot s) const { return keys_[at(s)]; }

  // The record at p, or in slot s, for a change that leaves its key as it is.
  Record& unkeyed(int p) { return rows_[at(slot_at(p))]; }
  Record& unkeyed(Slot s) { return rows_[at(s)]; }

  // The number of keys indexed; equal to size() in a sound table.
  std::size_t indexed() const { return index_.size(); }

 private:
  static std::size_t at(Slot s) { return static_cast<std::size_t>(s.at); }

  // Slot and position are the same number for every record.
  bool in_entry_order() const { return order_.empty() && free_.empty(); }

  // The slot the next record takes: one a removal freed, or a new one.
  Slot next_slot() const {
    return free_.empty() ? Slot(static_cast<std::int32_t>(rows_.size())) : free_.back();
  }

  // Puts r in slot s (next_slot()) at the last position.
  void take(Slot s, Record r) {
    if (in_entry_order()) {
      keys_.push_back(r.*Key);
      rows_.push_back(std::move(r));
      return;
    }
    const auto p = static_cast<std::int32_t>(order_.size());
    if (!free_.empty() && free_.back() == s) {
      free_.pop_back();
      keys_[at(s)] = r.*Key;
      rows_[at(s)] = std::move(r);
      position_of_[at(s)] = p;
    } else {
      keys_.push_back(r.*Key);
      rows_.push_back(std::move(r));
      position_of_.push_back(p);
    }
    order_.push_back(s);
  }

  // Sets up the maps between slots and positions, which until now were
  // the same; they stay for the table's life.
  void map_positions() {
    if (!in_entry_order()) return;
    const auto n = static_cast<std::int32_t>(rows_.size());
    order_.reserve(rows_.capacity());
    position_of_.reserve(rows_.capacity());
    for (std::int32_t k = 0; k < n; ++k) {
      order_.push_back(Slot(k));
      position_of_.push_back(k);
    }
  }

  std::vector<Record> rows_;               // by slot; a free slot holds an empty record
  std::vector<Text> keys_;                 // keys_[s] is rows_[s].*Key
  std::vector<Slot> order_;                // the slot at each position, once mapped
  std::vector<std::int32_t> position_of_;  // each slot's position, -1 when free, once mapped
  std::vector<Slot> free_;                 // the slots that removals freed, the next to take last
  KeyIndex index_;                         // key to slot
};

using StudentTable = KeyedTable<student_info, &student_info::stu_ID>;
using CourseTable = KeyedTable<course_info, &course_info::course_ID>;

struct Tables {
  Limits limits;
  StudentTable stu;
  CourseTable cou;
  std::vector<select> sel;

  // The position of the last record of each table, -1 when it is empty.
  std::int32_t i() const { return stu.size() - 1; }
  std::int32_t j() const { return cou.size() - 1; }
  std::int32_t x() const { return static_cast<std::int32_t>(sel.size()) - 1; }
};

// A run's tables are made by the program's start and handed to whatever
// reads or changes them; there are no tables of the process as a whole.

// A selection of the course at position c by the student at position s,
// counted in the course's people.
void add_selection(Tables& t, int s, int c);

// Removes the student or the course at p and, in one pass over the
// selections, every selection that names it; the others keep their order
// and their slots. A removed selection lowers its course's people.
void remove_student(Tables& t, int p);
void remove_course(Tables& t, int p);

}  // namespace records
