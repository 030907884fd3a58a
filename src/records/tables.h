// The three record tables of a run: students, courses and selections, and
// their counters, as one value.
//
// A table holds its records and nothing past them. A student and a course
// are found by key through an index kept right through every change, so
// every change to a table goes through the functions here; a selection
// names its student and its course by position, not by key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/key_index.h"
#include "records/limits.h"
#include "records/record_types.h"
#include "records/text.h"

namespace records {

// Records in positions 0..size()-1 with an index from key to position.
// The keys are also kept side by side in an array of their own, so that a
// search compares keys without reaching into the records, which lie far
// apart in a large table.
template <class Record, Text Record::*Key>
class KeyedTable {
 public:
  int size() const { return static_cast<int>(rows_.size()); }
  const Record& operator[](int p) const { return rows_[static_cast<std::size_t>(p)]; }

  // The position of the record whose key is exactly `key`, or -1.
  int find(std::string_view key) const { return find(key, KeyIndex::hash_of(key)); }

  // The same for a key whose hash (KeyIndex::hash_of) is known.
  int find(std::string_view key, KeyIndex::Hash h) const {
    return index_.find(key, h, [this](int p) { return key_at(p); });
  }

  // Readies the index for a search of a key of that hash soon.
  void prefetch(KeyIndex::Hash h) const { index_.prefetch(h); }

  // Readies the key that a search of a key of that hash most likely
  // compares, once the index is ready.
  void prefetch_key(KeyIndex::Hash h) const {
    int p = index_.likely_position(h);
    if (p < 0) return;
    // A key of the default widths lies within its sixteen bytes, which
    // lie within one cache line.
    __builtin_prefetch(&keys_[static_cast<std::size_t>(p)]);
  }

  // Adds a record at the end; its key is held by no other record.
  void push_back(Record r) {
    index_.insert(size(), r.*Key);
    keys_.push_back(r.*Key);
    rows_.push_back(std::move(r));
  }

  // Adds a record at the end unless another holds its key; whether it did.
  bool push_back_if_new(Record r) {
    if (index_.find_or_insert(size(), r.*Key, [this](int p) { return key_at(p); }) >= 0)
      return false;
    keys_.push_back(r.*Key);
    rows_.push_back(std::move(r));
    return true;
  }

  // Replaces the record at p; the new key is held by no other record.
  void replace(int p, Record r) {
    index_.erase(p, key_at(p));
    index_.insert(p, r.*Key);
    keys_[static_cast<std::size_t>(p)] = r.*Key;
    rows_[static_cast<std::size_t>(p)] = std::move(r);
  }

  // Removes the record at p; each later one moves down one place.
  void erase(int p) {
    index_.erase(p, key_at(p));
    index_.lower_positions_after(p);
    keys_.erase(keys_.begin() + p);
    rows_.erase(rows_.begin() + p);
  }

  // Room for n records without moving any. The index grows as keys come,
  // so that it stays as small as the keys it holds.
  void reserve(std::size_t n) {
    rows_.reserve(n);
    keys_.reserve(n);
  }

  // The bytes set aside for records: the first's place and the room's size.
  const void* room() const { return rows_.data(); }
  std::size_t room_bytes() const { return rows_.capacity() * sizeof(Record); }

  // The key of the record at p.
  std::string_view key_at(int p) const { return keys_[static_cast<std::size_t>(p)]; }

  // The record at p for a change that leaves its key as it is.
  Record& unkeyed(int p) { return rows_[static_cast<std::size_t>(p)]; }

  // The number of keys indexed; equal to size() in a sound table.
  std::size_t indexed() const { return index_.size(); }

 private:
  std::vector<Record> rows_;
  std::vector<Text> keys_;  // keys_[p] is rows_[p].*Key
  KeyIndex index_;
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

// A selection of course c by student s, counted in the course's people.
void add_selection(Tables& t, int s, int c);

// Removes the student or the course at p and, in one pass over the
// selections, every selection that names it, in order; the later
// selections keep their order, and their positions follow the records
// that move down. A removed selection lowers its course's people.
void remove_student(Tables& t, int p);
void remove_course(Tables& t, int p);

}  // namespace records
