#include "store/change_log.h"

#include <array>
#include <charconv>
#include <span>
#include <vector>

#include "records/columns.h"

namespace store {

namespace {

using records::course_info;
using records::student_info;

constexpr std::array<std::string_view, 9> kind_names = {
    "student_entered", "course_entered", "student_replaced", "course_replaced", "student_removed",
    "course_removed",  "selection_made", "limits_raised",    "imported",
};

template <class Record>
std::string joined(const Record& r, std::span<const records::Column<Record>> columns) {
  std::string out;
  for (const records::Column<Record>& c : columns) {
    if (&c != &columns.front()) out += '\t';
    out += std::string_view(r.*(c.member));
  }
  return out;
}

template <class Record>
std::optional<Record> split(std::string_view fields,
                            std::span<const records::Column<Record>> columns) {
  Record r{};
  for (const records::Column<Record>& c : columns) {
    std::size_t tab = fields.find('\t');
    bool last = &c == &columns.back();
    if (last != (tab == std::string_view::npos)) return std::nullopt;
    r.*(c.member) = fields.substr(0, tab);
    fields.remove_prefix(last ? fields.size() : tab + 1);
  }
  return r;
}

}  // namespace

std::string_view kind_name(ChangeKind k) { return kind_names[static_cast<std::size_t>(k)]; }

std::optional<ChangeKind> kind_named(std::string_view name) {
  for (std::size_t k = 0; k < kind_names.size(); ++k)
    if (kind_names[k] == name) return static_cast<ChangeKind>(k);
  return std::nullopt;
}

std::string fields_of(const student_info& r) {
  return joined<student_info>(r, records::student_columns);
}
std::string fields_of(const course_info& r) {
  return joined<course_info>(r, records::course_columns);
}
std::optional<student_info> student_from(std::string_view f) {
  return split<student_info>(f, records::student_columns);
}
std::optional<course_info> course_from(std::string_view f) {
  return split<course_info>(f, records::course_columns);
}

std::string fields_of(const records::Limits& l) {
  return std::to_string(l.capacity) + '\t' + (l.width ? std::to_string(*l.width) : "");
}

std::optional<records::Limits> limits_from(std::string_view f) {
  std::size_t tab = f.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  records::Limits l;
  auto number = [](std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
  };
  if (!number(f.substr(0, tab), l.capacity)) return std::nullopt;
  if (tab + 1 < f.size()) {
    int w = 0;
    if (!number(f.substr(tab + 1), w)) return std::nullopt;
    l.width = w;
  }
  return l;
}

LoggedChange entered(const student_info& r) {
  return {ChangeKind::student_entered, std::string(r.stu_ID.view()), {}, fields_of(r)};
}
LoggedChange entered(const course_info& r) {
  return {ChangeKind::course_entered, std::string(r.course_ID.view()), {}, fields_of(r)};
}
LoggedChange replaced(std::string_view old_key, const student_info& r) {
  return {ChangeKind::student_replaced, std::string(old_key), {}, fields_of(r)};
}
LoggedChange replaced(std::string_view old_key, const course_info& r) {
  return {ChangeKind::course_replaced, std::string(old_key), {}, fields_of(r)};
}
LoggedChange student_removed(std::string_view key) {
  return {ChangeKind::student_removed, std::string(key), {}, {}};
}
LoggedChange course_removed(std::string_view key) {
  return {ChangeKind::course_removed, std::string(key), {}, {}};
}
LoggedChange selection_made(std::string_view student_key, std::string_view course_key) {
  return {ChangeKind::selection_made, std::string(student_key), std::string(course_key), {}};
}

namespace {

// An entry: the table has room, and no record holds the key.
template <class Table>
ChangeOutcome check_entry(const records::Tables& t, const Table& table, std::string_view key) {
  if (table.size() >= t.limits.capacity) return ChangeOutcome::table_full;
  if (table.find(key) >= 0) return ChangeOutcome::key_taken;
  return ChangeOutcome::committed;
}

// An edit: the record is there, and its new key is its own or free.
template <class Table>
ChangeOutcome check_edit(const Table& table, std::string_view old_key, std::string_view new_key) {
  if (table.find(old_key) < 0) return ChangeOutcome::record_missing;
  if (new_key != old_key && table.find(new_key) >= 0) return ChangeOutcome::key_taken;
  return ChangeOutcome::committed;
}

std::string_view key_of(std::string_view fields) { return fields.substr(0, fields.find('\t')); }

}  // namespace

ChangeOutcome check(const records::Tables& t, const LoggedChange& c) {
  switch (c.kind) {
    case ChangeKind::student_entered: return check_entry(t, t.stu, c.key);
    case ChangeKind::course_entered: return check_entry(t, t.cou, c.key);
    case ChangeKind::student_replaced: return check_edit(t.stu, c.key, key_of(c.fields));
    case ChangeKind::course_replaced: return check_edit(t.cou, c.key, key_of(c.fields));
    case ChangeKind::student_removed:
      return t.stu.find(c.key) >= 0 ? ChangeOutcome::committed : ChangeOutcome::record_missing;
    case ChangeKind::course_removed:
      return t.cou.find(c.key) >= 0 ? ChangeOutcome::committed : ChangeOutcome::record_missing;
    case ChangeKind::selection_made:
      if (t.stu.find(c.key) < 0) return ChangeOutcome::student_missing;
      if (t.cou.find(c.other_key) < 0) return ChangeOutcome::course_missing;
      if (static_cast<int>(t.sel.size()) >= t.limits.capacity) return ChangeOutcome::table_full;
      return ChangeOutcome::committed;
    case ChangeKind::limits_raised:
    case ChangeKind::imported: return ChangeOutcome::committed;
  }
  return ChangeOutcome::failed;
}

bool apply(records::Tables& t, const LoggedChange& c) {
  switch (c.kind) {
    case ChangeKind::student_entered: {
      auto r = student_from(c.fields);
      return r && t.stu.push_back_if_new(std::move(*r));
    }
    case ChangeKind::course_entered: {
      auto r = course_from(c.fields);
      return r && t.cou.push_back_if_new(std::move(*r));
    }
    case ChangeKind::student_replaced: {
      auto r = student_from(c.fields);
      if (!r || check_edit(t.stu, c.key, r->stu_ID) != ChangeOutcome::committed) return false;
      t.stu.replace(t.stu.find(c.key), std::move(*r));
      return true;
    }
    case ChangeKind::course_replaced: {
      auto r = course_from(c.fields);
      if (!r || check_edit(t.cou, c.key, r->course_ID) != ChangeOutcome::committed) return false;
      int p = t.cou.find(c.key);
      r->people = t.cou[p].people;  // the count is the selections', not the edit's
      t.cou.replace(p, std::move(*r));
      return true;
    }
    case ChangeKind::student_removed: {
      int p = t.stu.find(c.key);
      if (p < 0) return false;
      records::remove_student(t, p);
      return true;
    }
    case ChangeKind::course_removed: {
      int p = t.cou.find(c.key);
      if (p < 0) return false;
      records::remove_course(t, p);
      return true;
    }
    case ChangeKind::selection_made: {
      int s = t.stu.find(c.key), co = t.cou.find(c.other_key);
      if (s < 0 || co < 0) return false;
      records::add_selection(t, s, co);
      return true;
    }
    case ChangeKind::limits_raised: {
      auto l = limits_from(c.fields);
      if (!l) return false;
      t.limits = *l;
      return true;
    }
    case ChangeKind::imported: return false;  // the tables are read again whole instead
  }
  return false;
}

std::string describe(const LoggedChange& c) {
  switch (c.kind) {
    case ChangeKind::student_entered: return "录入学生 " + c.key;
    case ChangeKind::course_entered: return "录入课程 " + c.key;
    case ChangeKind::student_replaced: return "修改学生 " + c.key;
    case ChangeKind::course_replaced: return "修改课程 " + c.key;
    case ChangeKind::student_removed: return "删除学生 " + c.key;
    case ChangeKind::course_removed: return "删除课程 " + c.key;
    case ChangeKind::selection_made: return "学生 " + c.key + " 选修课程 " + c.other_key;
    case ChangeKind::limits_raised: return "提高容量或栏宽";
    case ChangeKind::imported: return "导入记录";
  }
  return {};
}

}  // namespace store
