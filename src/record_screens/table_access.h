// The members of a Kind that only read and change its table in the run's
// tables, made once from the table's column description for both kinds of
// record. `Table` names the record type, its columns and which of the
// run's tables holds it:
//
//   struct Table {
//     using Record = ...;
//     static std::span<const records::Column<Record>> columns();
//     template <class Tables> static auto& of(Tables& t);  // a records::KeyedTable of Record
//   };
#pragma once

#include <string>
#include <string_view>

#include "console/row.h"
#include "record_screens/kind.h"
#include "records/columns.h"
#include "records/tables.h"

namespace record_screens {

template <class Table>
struct TableAccess {
  using Record = typename Table::Record;

  static int count(const records::Tables& t) { return Table::of(t).size(); }

  static TextColumns columns(const records::Tables& t) {
    TextColumns out;
    for (const records::Column<Record>& c : Table::columns())
      out.push_back({c.title, records::width_of(c, t.limits)});
    return out;
  }

  static std::string_view text_at(const records::Tables& t, int pos, int f) {
    return Table::of(t)[pos].*(Table::columns()[static_cast<std::size_t>(f)].member);
  }

  static int find_key(const records::Tables& t, std::string_view key) {
    return Table::of(t).find(key);
  }

  // The words into the text fields of r, in column order.
  static void fill(Record& r, Words words) {
    std::size_t f = 0;
    for (const records::Column<Record>& c : Table::columns()) r.*(c.member) = words[f++];
  }

  static void append(records::Tables& t, Words words) {
    Record r{};
    fill(r, words);
    Table::of(t).push_back(std::move(r));
  }

  static void replace(records::Tables& t, int pos, Words words) {
    Record r = Table::of(t)[pos];
    fill(r, words);
    Table::of(t).replace(pos, std::move(r));
  }

  // The text fields as a row of the screens: a line break and a tab
  // before them, a tab between each two, then `tail` and a line break.
  static void print_row(const records::Tables& t, int pos, std::string_view tail) {
    const Record& r = Table::of(t)[pos];
    console::Row row;
    row.add("\n\t");
    bool first = true;
    for (const records::Column<Record>& c : Table::columns()) {
      if (!first) row.add("\t");
      row.add(std::string_view(r.*(c.member)));
      first = false;
    }
    row.add(tail).add("\n").print();
  }

  // The text fields alone as such a row.
  static void print_text_row(const records::Tables& t, int pos) { print_row(t, pos, {}); }
};

}  // namespace record_screens
