// A scripted session over one of the two record tables, for the tests that
// run once for the students and once for the courses: the table's records
// put in and read back, its export file, and what its screens should show,
// all from the table's description.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "filled_tables.h"
#include "invariants.h"
#include "records/tables.h"
#include "scripted_session.h"
#include "table_descriptions.h"

namespace testing_support {

class TableSession : public ScriptedSession,
                     public ::testing::WithParamInterface<const expected::Table*> {
 protected:
  using Record = expected::Record;

  const expected::Table& t() const { return *GetParam(); }

  // --- The table ----------------------------------------------------------------
  void put(const Record& r) const { t().put(r); }
  void put_all(const std::vector<Record>& records) const {
    for (const Record& r : records) put(r);
  }
  Record at(int pos) const { return t().at(pos); }
  std::vector<Record> live() const {
    std::vector<Record> out;
    for (int p = 0; p <= last(); ++p) out.push_back(at(p));
    return out;
  }
  int last() const { return t().last(); }

  // A copy of the record with other values in some fields.
  static Record with_key(Record r, const std::string& key) {
    r[0] = key;
    return r;
  }
  static Record with_name(Record r, const std::string& name) {
    r[1] = name;
    return r;
  }
  // `n` records that differ only in their keys, K0, K1, ...
  std::vector<Record> numbered(int n) const {
    std::vector<Record> out;
    for (int k = 0; k < n; ++k) out.push_back(with_key(t().first, "K" + std::to_string(k)));
    return out;
  }

  // --- Selections, seen from this table -------------------------------------------
  // A pair names a record of this table first, then one of the other table.
  using OwnOther = std::vector<std::pair<int, int>>;

  // `n` records in the other table, enough for selections to name them.
  void put_others(int n) const {
    for (int k = 0; k < n; ++k) {
      std::string key = "O" + std::to_string(k);
      if (t().named_by_student_side)
        put_course(key, "课");
      else
        put_student(key, "名");
    }
  }
  // The keys of the other table's live records.
  std::vector<std::string> other_keys() const {
    std::vector<std::string> out;
    if (t().named_by_student_side)
      for (const expected::Course& c : live_courses()) out.push_back(c[0]);
    else
      for (const expected::Student& s : live_students()) out.push_back(s[0]);
    return out;
  }
  static std::vector<std::string> other_keys_put(int n) {
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) out.push_back("O" + std::to_string(k));
    return out;
  }
  // The selection table made of these pairs, the counts to match.
  void select(const OwnOther& pairs) const {
    Pairs sc;
    for (auto [own, other] : pairs) sc.push_back(as_selection(own, other));
    set_selections(sc);
  }
  OwnOther selections() const {
    OwnOther out;
    for (auto [s, c] : live_selections())
      out.emplace_back(t().named_by_student_side ? std::pair{s, c} : std::pair{c, s});
    return out;
  }
  // The people that the live courses should have with these selections.
  std::vector<int> counts_for(const OwnOther& pairs) const {
    std::vector<int> out(static_cast<std::size_t>(testing_support::tables().j() + 1), 0);
    for (auto [own, other] : pairs) {
      int c = t().named_by_student_side ? other : own;
      if (c >= 0 && c < static_cast<int>(out.size())) out[static_cast<std::size_t>(c)] += 1;
    }
    return out;
  }
  // How many of the pairs name each of this table's first `n` records.
  static std::vector<int> named_counts(const OwnOther& pairs, std::size_t n) {
    std::vector<int> out(n, 0);
    for (auto [own, other] : pairs)
      if (own >= 0 && static_cast<std::size_t>(own) < n) out[static_cast<std::size_t>(own)] += 1;
    return out;
  }

  // --- The export file ------------------------------------------------------------
  std::string table_file() const { return file(t().file_name); }
  std::filesystem::path table_file_path() const {
    return std::filesystem::path(dir()) / t().file_name;
  }
  bool table_file_exists() const { return std::filesystem::exists(table_file_path()); }
  void remove_table_file() const { std::filesystem::remove(table_file_path()); }
  // The file that no one can open, and the file that takes no byte.
  void make_file_a_directory() const { std::filesystem::create_directory(table_file_path()); }
  void make_file_full() const { std::filesystem::create_symlink("/dev/full", table_file_path()); }

  // --- What the screens should show and write ---------------------------------------
  // A record's count, where the table writes one: people[k] for the k-th
  // record, 0 past the end of `people`.
  static int count_of(const std::vector<int>& people, std::size_t k) {
    return k < people.size() ? people[k] : 0;
  }
  std::string line_of(const Record& r, int people = 0) const { return t().file_line(r, people); }
  std::string file_of(const std::vector<Record>& records,
                      const std::vector<int>& people = {}) const {
    std::string out = t().file_header;
    for (std::size_t k = 0; k < records.size(); ++k)
      out += line_of(records[k], count_of(people, k));
    return out;
  }
  std::string row(const Record& r, int people = 0) const { return t().row(r, people); }
  // The list screen of these records, up to its question.
  std::string list_of(const std::vector<Record>& records,
                      const std::vector<int>& people = {}) const {
    std::string out = expected::cls + t().block_header + t().list_rule;
    for (std::size_t k = 0; k < records.size(); ++k) out += row(records[k], count_of(people, k));
    return out + expected::list_menu;
  }
  // The edit screen of a record found, up to the new values.
  std::string edit_start(const Record& before) const {
    return t().key_prompt + expected::cls + t().edit_header + t().list_rule + t().edit_row(before) +
        expected::before_change;
  }

  void expect_sound_tables() const {
    for (const std::string& broken : broken_invariants()) ADD_FAILURE() << broken;
  }

 private:
  std::pair<int, int> as_selection(int own, int other) const {
    return t().named_by_student_side ? std::pair{own, other} : std::pair{other, own};
  }
};

}  // namespace testing_support
