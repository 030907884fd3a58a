// The members of a Kind that only read and change its table, made once from
// the table's column description for both kinds of record. `Table` names
// the record type, its columns and where its table is:
//
//   struct Table {
//     using Record = ...;
//     static std::span<const records::Column<Record>> columns();
//     static auto& table();  // a records::KeyedTable of Record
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

  static int count() { return Table::table().size(); }
  static int capacity() { return records::tables().limits.capacity; }

  static TextColumns columns() {
    TextColumns out;
    for (const records::Column<Record>& c : Table::columns())
      out.push_back({c.title, records::width_of(c, records::tables().limits)});
    return out;
  }

  static std::string_view text_at(int pos, int f) {
    return Table::table()[pos].*(Table::columns()[static_cast<std::size_t>(f)].member);
  }

  static int find_key(std::string_view key) { return Table::table().find(key); }

  // The words into the text fields of r, in column order.
  static void fill(Record& r, Words words) {
    std::size_t f = 0;
    for (const records::Column<Record>& c : Table::columns()) r.*(c.member) = words[f++];
  }

  static void append(Words words) {
    Record r{};
    fill(r, words);
    Table::table().push_back(std::move(r));
  }

  static void replace(int pos, Words words) {
    Record r = Table::table()[pos];
    fill(r, words);
    Table::table().replace(pos, std::move(r));
  }

  // Gives `add` the text fields of the record at pos with a tab between
  // each two, as the files and the rows show them.
  template <class Add>
  static void add_texts(int pos, Add add) {
    const Record& r = Table::table()[pos];
    bool first = true;
    for (const records::Column<Record>& c : Table::columns()) {
      if (!first) add(std::string_view("\t"));
      add(std::string_view(r.*(c.member)));
      first = false;
    }
  }

  // The text fields as a row of the screens: a line break and a tab
  // before them, then `tail` and a line break.
  static void print_row(int pos, std::string_view tail) {
    console::Row row;
    row.add("\n\t");
    add_texts(pos, [&](std::string_view text) { row.add(text); });
    row.add(tail).add("\n").print();
  }

  // The text fields alone as such a row.
  static void print_text_row(int pos) { print_row(pos, {}); }
};

}  // namespace record_screens
