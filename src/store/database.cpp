#include "store/database.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/large_pages.h"
#include "records/columns.h"
#include "records/gbk_word.h"
#include "store/database_file.h"
#include "store/libsqlite.h"
#include "store/schema.h"
#include "store/sqlite_handles.h"
#include "store/stored_values.h"

namespace store {

namespace fs = std::filesystem;

struct Database::Connection {
  sqlite::Connection db;
  sqlite::Statement add_student, add_course, replace_student, replace_course;
  sqlite::Statement remove_student, remove_course, add_selection, add_selection_by_seq;
  sqlite::Statement add_student_at, add_course_at;
  sqlite::Statement data_version, log_change, log_after, log_kept, prune, mark_pruned;
};

namespace {

using records::course_columns;
using records::course_info;
using records::student_columns;
using records::student_info;

const std::string student_table(records::student_table_name);
const std::string course_table(records::course_table_name);
const std::string selection_table(records::selection_table_name);

std::string named(const std::string& path, std::string_view what) {
  return "数据库 " + path + " " + std::string(what);
}

// SQLite's busy handler: asked again and again while another connection
// holds the lock, for at most the busy timeout. SQLite's own sleeps ever
// longer, up to 100 ms at a time, so a change queued behind others waits
// long after the lock is free. Here a change that has waited longer looks
// more often (every millisecond at first, every 50 us after 20 ms), so
// that when the lock comes free it most likely goes to one that has waited
// long: the waits stay near a change's place in the queue rather than
// those of a lottery, whose unlucky draws make the slowest changes.
int wait_while_busy(void*, int count) {
  thread_local long long since = 0;
  const long long now = timing::monotonic_us();
  if (count == 0) since = now;
  const long long waited = now - since;
  if (waited >= busy_timeout_ms * 1000LL) return 0;
  usleep(static_cast<useconds_t>(std::max(50LL, 1000LL * 1000 / (1000 + waited))));
  return 1;
}

// Runs a statement that gives one integer, such as a pragma's value.
std::optional<std::int64_t> one_integer(sqlite::Connection& c, const char* sql) {
  sqlite::Statement s;
  if (!s.prepare(c, sql) || s.step() != sqlite::Step::row) return std::nullopt;
  return s.int_at(0);
}

// The last change any run has logged, as a read transaction sees it: every
// commit logs one, so two reads that see the same mark see the same state.
std::optional<std::int64_t> log_mark(sqlite::Connection& c) {
  return one_integer(
      c, "SELECT coalesce((SELECT max(seq) FROM change_log), pruned_through) FROM log_kept");
}

// The line for a failure SQLite reported while reading the file.
// The same failure as the words after "数据库 FILE", for a fault found on
// another connection than the one a start reports from.
std::string failure_words(const sqlite::Connection& c) {
  switch (c.code()) {
    case SQLITE_NOTADB: return "不是数据库文件。";
    case SQLITE_CORRUPT: return "已损坏（" + c.message() + "）。";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "正被另一个程序占用，等待超时。";
    default: return "无法读取（" + c.message() + "）。";
  }
}

std::string read_failure(const std::string& path, const sqlite::Connection& c) {
  switch (c.code()) {
    case SQLITE_NOTADB: return path + " 不是数据库文件。";
    case SQLITE_CORRUPT: return named(path, "已损坏（" + c.message() + "）。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return named(path, "正被另一个程序占用，等待超时。");
    default: return "无法读取数据库 " + path + "（" + c.message() + "）。";
  }
}

template <class Record>
void bind_record(sqlite::Statement& s, const Record& r,
                 std::span<const records::Column<Record>> columns) {
  int k = 1;
  for (const records::Column<Record>& c : columns) s.bind_blob(k++, r.*(c.member));
}

// Runs a prepared statement to its end and readies it for the next run.
bool run_to_end(sqlite::Statement& s) {
  bool done = s.step() == sqlite::Step::done;
  s.reset();
  return done;
}

// The widths stored for the columns of one table, in column order.
template <class Record>
std::optional<std::vector<int>> stored_widths(sqlite::Connection& c, const std::string& table,
                                              std::span<const records::Column<Record>> columns) {
  sqlite::Statement s;
  if (!s.prepare(c, "SELECT width FROM column_width WHERE record = ?1 AND name = ?2"))
    return std::nullopt;
  std::vector<int> widths;
  for (const records::Column<Record>& col : columns) {
    s.bind_text(1, table);
    s.bind_text(2, col.name);
    if (s.step() != sqlite::Step::row) return std::nullopt;
    widths.push_back(static_cast<int>(s.int_at(0)));
    s.reset();
  }
  return widths;
}

}  // namespace

Database::Database() : c_(std::make_unique<Connection>()), run_id_(new_run_id()) {}

Database::~Database() = default;

std::string Database::last_error() const { return c_->db.message(); }

Database::Opening Database::open(const std::string& given, const RequestedLimits& requested) {
  Opening out;
  // Before anything is made on disk: a run that cannot reach SQLite must
  // not leave an empty file behind.
  if (!load_libsqlite()) {
    out.refusal = "无法载入 SQLite 的库 libsqlite3（" + libsqlite_failure() + "）。";
    return out;
  }
  std::unique_ptr<Database> d(new Database());
  // A later change of directory (an export) must not lose the file.
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(given), ec);
  d->path_ = ec ? given : absolute.string();

  bool fresh = false;
  switch (look_at(d->path_)) {
    case Found::directory: out.refusal = given + " 是目录，不是数据库文件。"; return out;
    case Found::not_a_file: out.refusal = given + " 不是数据库文件。"; return out;
    case Found::cannot_look: out.refusal = "无法访问数据库 " + given + "。"; return out;
    case Found::missing:
      if (create_private(d->path_) != Created::created) {
        out.refusal = "无法创建数据库 " + given + "（所在目录不存在或不可写）。";
        return out;
      }
      fresh = true;
      break;
    case Found::empty: fresh = true; break;
    case Found::file: break;
  }
  if (!writable_with_journal(d->path_)) {
    out.refusal = "无法写入数据库 " + given + " 或它所在的目录。";
    return out;
  }
  if (!fresh) {
    if (auto fault = header_fault(d->path_)) {
      out.refusal = given + *fault;
      return out;
    }
  }

  sqlite::Connection& db = d->c_->db;
  if (!db.open(d->path_)) {
    out.refusal = "无法打开数据库 " + given + "（" + db.message() + "）。";
    return out;
  }
  lite().sqlite3_busy_handler(db.get(), wait_while_busy, nullptr);
  if (!fresh) {
    std::optional<std::int64_t> id = one_integer(db, "PRAGMA application_id");
    std::optional<std::int64_t> version = one_integer(db, "PRAGMA user_version");
    if (!id || !version) {
      out.refusal = read_failure(given, db);
      return out;
    }
    if (*id != application_id) {
      out.refusal = given + " 不是 course-select 的数据库。";
      return out;
    }
    if (*version != schema_version) {
      out.refusal = named(given,
                          "的版本为 " + std::to_string(*version) + "，本程序只能使用版本 " +
                              std::to_string(schema_version) + "。");
      return out;
    }
  }
  if (!db.run("PRAGMA journal_mode = WAL") || !db.run("PRAGMA synchronous = FULL") ||
      !db.run("PRAGMA foreign_keys = ON")) {
    out.refusal = read_failure(given, db);
    return out;
  }
  if (fresh) {
    sqlite::Transaction t(db);
    // A new database takes the run's limits, the defaults otherwise.
    std::string ids = "PRAGMA application_id = " + std::to_string(application_id) +
        "; PRAGMA user_version = " + std::to_string(schema_version) + ";";
    if (requested.capacity)
      ids += "UPDATE capacity SET records = " + std::to_string(*requested.capacity) + ";";
    if (requested.width)
      ids += "UPDATE column_width SET width = " + std::to_string(*requested.width) + ";";
    if (!t.begin() || !db.run(schema_statements().c_str()) || !db.run(ids.c_str()) || !t.commit()) {
      out.refusal = "无法创建数据库 " + given + "（" + db.message() + "）。";
      return out;
    }
  }
  if (!fresh) {
    // A database made before its changes were logged gains the log.
    std::optional<std::int64_t> has_log = one_integer(
        db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'change_log'");
    if (!has_log) {
      out.refusal = read_failure(given, db);
      return out;
    }
    sqlite::Transaction t(db);
    if (*has_log == 0 && (!t.begin() || !db.run(log_statements().c_str()) || !t.commit())) {
      out.refusal = "无法写入数据库 " + given + "（" + db.message() + "）。";
      return out;
    }
  }
  if (!d->prepare_statements()) {
    out.refusal = read_failure(given, db);
    return out;
  }
  if (auto refusal = d->settle_limits(requested, given)) {
    out.refusal = *refusal;
    return out;
  }
  out.database = std::move(d);
  return out;
}

std::optional<std::string> Database::settle_limits(const RequestedLimits& requested,
                                                   const std::string& given) {
  sqlite::Connection& db = c_->db;
  std::optional<std::int64_t> capacity = one_integer(db, "SELECT records FROM capacity");
  auto stu = stored_widths<student_info>(db, student_table, student_columns);
  auto cou = stored_widths<course_info>(db, course_table, course_columns);
  if (!capacity || !stu || !cou) {
    // A row missing without a failure of SQLite's: a page it took for an
    // empty table, or a table another tool emptied.
    if (db.code() == SQLITE_OK || db.code() == SQLITE_DONE)
      return named(given, "中保存的容量或栏宽不是本程序所写。");
    return read_failure(given, db);
  }
  StoredWidth width = width_of_columns(*stu, *cou);
  if (!width.sound || *capacity < records::least_capacity || *capacity > records::most_capacity)
    return named(given, "中保存的容量或栏宽不是本程序所写。");
  int now = static_cast<int>(*capacity);
  if (requested.capacity && *requested.capacity < now)
    return named(given,
                 "的容量为 " + std::to_string(now) + " 条，--capacity 不能把它减小到 " +
                     std::to_string(*requested.capacity) + "。");
  if (requested.width && *requested.width < widest(*stu, *cou))
    return named(given,
                 "中有的栏宽为 " + std::to_string(widest(*stu, *cou)) +
                     " 字节，--width 不能把它减小到 " + std::to_string(*requested.width) + "。");
  bool raise_capacity = requested.capacity && *requested.capacity > now;
  bool raise_width = requested.width && (!width.width || *width.width < *requested.width);
  if (raise_capacity || raise_width) {
    sqlite::Transaction t(db);
    std::string sql;
    if (raise_capacity)
      sql += "UPDATE capacity SET records = " + std::to_string(*requested.capacity) + ";";
    if (raise_width)
      sql += "UPDATE column_width SET width = " + std::to_string(*requested.width) +
          " WHERE width < " + std::to_string(*requested.width) + ";";
    limits_.capacity = raise_capacity ? *requested.capacity : now;
    limits_.width = raise_width ? requested.width : width.width;
    // The other runs take the raised limits from the log.
    std::int64_t seq = 0;
    if (!t.begin() || !db.run(sql.c_str()) ||
        !log_change({ChangeKind::limits_raised, {}, {}, fields_of(limits_)}, seq) || !t.commit())
      return "无法写入数据库 " + given + "（" + db.message() + "）。";
    return std::nullopt;
  }
  limits_.capacity = now;
  limits_.width = width.width;
  return std::nullopt;
}

bool Database::prepare_statements() {
  Connection& c = *c_;
  const std::span<const records::Column<student_info>> stu = student_columns;
  const std::span<const records::Column<course_info>> cou = course_columns;
  const std::string stu_key(stu[records::key_column].name);
  const std::string cou_key(cou[records::key_column].name);
  return c.add_student.prepare(c.db, insert_statement(student_table, stu)) &&
      c.add_course.prepare(c.db, insert_statement(course_table, cou)) &&
      c.replace_student.prepare(c.db, update_statement(student_table, stu)) &&
      c.replace_course.prepare(c.db, update_statement(course_table, cou)) &&
      c.remove_student.prepare(c.db,
                               "DELETE FROM " + student_table + " WHERE " + stu_key + " = ?1") &&
      c.remove_course.prepare(c.db,
                              "DELETE FROM " + course_table + " WHERE " + cou_key + " = ?1") &&
      c.add_selection.prepare(c.db,
                              "INSERT INTO " + selection_table +
                                  " (student, course) SELECT s.seq, c.seq FROM " + student_table +
                                  " s, " + course_table + " c WHERE s." + stu_key + " = ?1 AND c." +
                                  cou_key + " = ?2") &&
      c.add_selection_by_seq.prepare(
          c.db, "INSERT INTO " + selection_table + " (student, course) VALUES (?1, ?2)") &&
      c.add_student_at.prepare(c.db, insert_statement(student_table, stu, With::seq)) &&
      c.add_course_at.prepare(c.db, insert_statement(course_table, cou, With::seq)) &&
      c.data_version.prepare(c.db, "PRAGMA data_version") &&
      c.log_change.prepare(c.db,
                           "INSERT INTO change_log (run_id, change_no, kind, record_key, "
                           "course_key, fields, made_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                           "strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))") &&
      c.log_after.prepare(c.db,
                          "SELECT seq, kind, record_key, course_key, fields FROM change_log "
                          "WHERE seq > ?1 ORDER BY seq") &&
      c.log_kept.prepare(c.db, "SELECT keep_rows, pruned_through FROM log_kept") &&
      c.prune.prepare(c.db, "DELETE FROM change_log WHERE seq <= ?1") &&
      c.mark_pruned.prepare(c.db, "UPDATE log_kept SET pruned_through = ?1");
}

std::int64_t Database::data_version() {
  sqlite::Statement& s = c_->data_version;
  std::int64_t v = s.step() == sqlite::Step::row ? s.int_at(0) : -1;
  s.reset();
  return v;
}

bool Database::log_change(const LoggedChange& c, std::int64_t& seq) {
  sqlite::Statement& s = c_->log_change;
  s.bind_text(1, run_id_);
  s.bind_int(2, ++change_no_);
  s.bind_text(3, kind_name(c.kind));
  s.bind_blob(4, c.key);
  s.bind_blob(5, c.other_key);
  s.bind_blob(6, c.fields);
  if (!run_to_end(s)) return false;
  seq = lite().sqlite3_last_insert_rowid(c_->db.get());
  sqlite::Statement& kept = c_->log_kept;
  if (kept.step() != sqlite::Step::row) {
    kept.reset();
    return false;
  }
  const std::int64_t keep = kept.int_at(0), pruned = kept.int_at(1);
  kept.reset();
  // Pruned in batches of a sixteenth of what is kept, not row by row.
  if (seq - pruned <= keep + std::max<std::int64_t>(1, keep / 16)) return true;
  c_->prune.bind_int(1, seq - keep);
  c_->mark_pruned.bind_int(1, seq - keep);
  return run_to_end(c_->prune) && run_to_end(c_->mark_pruned);
}

Database::CaughtUp Database::catch_up() {
  sqlite::Statement& kept = c_->log_kept;
  if (kept.step() != sqlite::Step::row) {
    kept.reset();
    return CaughtUp::no;
  }
  const std::int64_t pruned = kept.int_at(1);
  kept.reset();
  // Rows this run has not seen were pruned: the tables are read whole.
  bool whole = pruned > last_seen_;
  sqlite::Statement& s = c_->log_after;
  s.bind_int(1, last_seen_);
  sqlite::Step step = sqlite::Step::done;
  while (!whole && (step = s.step()) == sqlite::Step::row) {
    std::optional<ChangeKind> kind = kind_named(s.blob_at(1));
    LoggedChange c{kind.value_or(ChangeKind::imported), std::string(s.blob_at(2)),
                   std::string(s.blob_at(3)), std::string(s.blob_at(4))};
    // An import, or a row that does not fit the tables (only another
    // program writes such), has the tables read again whole.
    if (c.kind == ChangeKind::imported || !apply(*tables_, c)) {
      whole = true;
      break;
    }
    last_seen_ = s.int_at(0);
  }
  s.reset();
  if (!whole && step == sqlite::Step::failed) return CaughtUp::no;
  if (whole) {
    // Into tables of their own first, so that a failed read leaves the
    // run's as they were.
    records::Tables fresh;
    if (read_tables(fresh, StudentRoom::grown)) return CaughtUp::no;
    *tables_ = std::move(fresh);
  }
  limits_ = tables_->limits;
  return CaughtUp::yes;
}

std::vector<std::string> Database::look() {
  if (!tables_) return {};
  if (!wal_watch_) wal_watch_ = std::make_unique<WalIndexWatch>(c_->db.get());
  if (wal_watch_->look() == WalIndexWatch::Since::unchanged) return {};
  // Another connection's commit changes the data version; this run's own
  // do not. Reading it takes read locks on the WAL index, not the file.
  std::int64_t v = data_version();
  if (v == seen_version_) return {};
  sqlite::Connection& db = c_->db;
  if (!db.run("BEGIN")) return {};
  if (catch_up() == CaughtUp::yes) seen_version_ = data_version();
  db.run("COMMIT");
  return {};
}

ChangeOutcome Database::make(const LoggedChange& change, const std::function<bool()>& write) {
  if (!tables_) {
    // A store no run loaded keeps tables of its own from its first change.
    if (load(own_)) return ChangeOutcome::failed;
  }
  sqlite::Connection& db = c_->db;
  sqlite::Transaction t(db);
  if (!t.begin() || catch_up() != CaughtUp::yes) return ChangeOutcome::failed;
  // The rules against the records as they now are: no other writer can
  // come between this check and the commit.
  ChangeOutcome verdict = check(*tables_, change);
  if (verdict != ChangeOutcome::committed) return verdict;
  std::int64_t seq = 0;
  const std::int64_t version = data_version();
  if (!write() || !log_change(change, seq) || !t.commit()) return ChangeOutcome::failed;
  apply(*tables_, change);
  last_seen_ = seq;
  seen_version_ = version;
  return ChangeOutcome::committed;
}

ChangeOutcome Database::add(const student_info& r) {
  return make(entered(r), [&] {
    bind_record<student_info>(c_->add_student, r, student_columns);
    return run_to_end(c_->add_student);
  });
}

ChangeOutcome Database::add(const course_info& r) {
  return make(entered(r), [&] {
    bind_record<course_info>(c_->add_course, r, course_columns);
    return run_to_end(c_->add_course);
  });
}

namespace {

// Runs an UPDATE or DELETE of one record: false unless exactly one row
// was touched, since the screens only change a record that is there.
bool one_row(sqlite::Connection& db, sqlite::Statement& s) {
  return run_to_end(s) && lite().sqlite3_changes(db.get()) == 1;
}

}  // namespace

ChangeOutcome Database::replace(std::string_view old_key, const student_info& r) {
  return make(replaced(old_key, r), [&] {
    bind_record<student_info>(c_->replace_student, r, student_columns);
    c_->replace_student.bind_blob(std::size(student_columns) + 1, old_key);
    return one_row(c_->db, c_->replace_student);
  });
}

ChangeOutcome Database::replace(std::string_view old_key, const course_info& r) {
  return make(replaced(old_key, r), [&] {
    bind_record<course_info>(c_->replace_course, r, course_columns);
    c_->replace_course.bind_blob(std::size(course_columns) + 1, old_key);
    return one_row(c_->db, c_->replace_course);
  });
}

ChangeOutcome Database::remove_student(std::string_view key) {
  return make(student_removed(key), [&] {
    c_->remove_student.bind_blob(1, key);
    return one_row(c_->db, c_->remove_student);
  });
}

ChangeOutcome Database::remove_course(std::string_view key) {
  return make(course_removed(key), [&] {
    c_->remove_course.bind_blob(1, key);
    return one_row(c_->db, c_->remove_course);
  });
}

ChangeOutcome Database::add_selection(std::string_view student_key, std::string_view course_key) {
  return make(selection_made(student_key, course_key), [&] {
    c_->add_selection.bind_blob(1, student_key);
    c_->add_selection.bind_blob(2, course_key);
    return one_row(c_->db, c_->add_selection);
  });
}

bool Database::holds_records() {
  std::optional<std::int64_t> any =
      one_integer(c_->db,
                  ("SELECT EXISTS (SELECT 1 FROM " + student_table + ") OR EXISTS (SELECT 1 FROM " +
                   course_table + ") OR EXISTS (SELECT 1 FROM " + selection_table + ")")
                      .c_str());
  return !any || *any != 0;  // unreadable counts as holding, so nothing is written over it
}

namespace {

// The position each sequence number of one table was read at, the
// records being read in sequence order. A table whose numbers reach no
// further than about twice the records it may hold is mapped in an array
// by number; any other number, from a table with many gaps, is found by a
// binary search among the numbers beyond the array.
class SeqPositions {
 public:
  SeqPositions(std::int64_t last_seq, int capacity) {
    if (last_seq >= 0 && last_seq <= 2 * std::int64_t{capacity} + 1024)
      by_seq_.assign(static_cast<std::size_t>(last_seq) + 1, -1);
  }

  void add(std::int64_t seq, int position) {
    if (seq >= 0 && seq < static_cast<std::int64_t>(by_seq_.size()))
      by_seq_[static_cast<std::size_t>(seq)] = position;
    else
      beyond_.push_back({seq, position});
  }

  // The position of the record with this sequence number, or -1.
  int find(std::int64_t seq) const {
    if (seq >= 0 && seq < static_cast<std::int64_t>(by_seq_.size()))
      return by_seq_[static_cast<std::size_t>(seq)];
    auto it = std::lower_bound(beyond_.begin(), beyond_.end(), seq,
                               [](const Beyond& b, std::int64_t s) { return b.seq < s; });
    return it != beyond_.end() && it->seq == seq ? it->position : -1;
  }

 private:
  struct Beyond {
    std::int64_t seq;
    int position;
  };
  std::vector<std::int32_t> by_seq_;
  std::vector<Beyond> beyond_;  // in rising order of seq, as read
};

// The largest sequence number a table has given, 0 for none: at least the
// number of its records.
std::optional<std::int64_t> last_seq(sqlite::Connection& db, const std::string& table) {
  sqlite::Statement s;
  if (!s.prepare(db, "SELECT seq FROM sqlite_sequence WHERE name = ?1")) return std::nullopt;
  s.bind_text(1, table);
  switch (s.step()) {
    case sqlite::Step::row: return s.int_at(0);
    case sqlite::Step::done: return 0;
    case sqlite::Step::failed: return std::nullopt;
  }
  return std::nullopt;
}

// Room for the records a table may hold: its last sequence number bounds
// them, and so does the capacity; an eighth more, so that the entries and
// choices that follow the start seldom move a large table to a larger room.
std::size_t room_for(std::int64_t last, int capacity) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(last + last / 8 + 16, 0, capacity));
}

// Reads one record table in sequence order into `table`, noting each
// record's position by its sequence number; the reason when a row cannot
// be taken (empty: SQLite's own failure). The records go into the table a
// batch at a time, the index slot of each key asked for while the rest of
// the batch is read, so that its insertion seldom waits for memory.
template <class Record, class Table>
std::optional<std::string> read_records(sqlite::Connection& db, const std::string& name,
                                        std::span<const records::Column<Record>> columns,
                                        const records::Limits& limits, Table& table,
                                        SeqPositions& seqs) {
  sqlite::Statement s;
  if (!s.prepare(db, "SELECT seq, " + column_list(columns) + " FROM " + name + " ORDER BY seq"))
    return std::string();
  constexpr std::size_t batch = 32;
  std::vector<std::pair<Record, records::KeyIndex::Hash>> pending;
  pending.reserve(batch);
  const std::string duplicate = "的 " + name + " 表中有重复的键。";
  // The records read so far into the table, in order: false at a key
  // another record holds.
  auto put_pending = [&] {
    bool all = true;
    for (auto& [record, hash] : pending)
      all = all && table.push_back_if_new(std::move(record), hash);
    pending.clear();
    return all;
  };
  int read = 0;
  sqlite::Step step;
  while ((step = s.step()) == sqlite::Step::row) {
    if (read >= limits.capacity) {
      if (!put_pending()) return duplicate;
      return "的 " + name + " 表中的记录多于容量。";
    }
    Record r{};
    int k = 1;
    for (const records::Column<Record>& c : columns) {
      std::string_view v = s.blob_at(k++);
      // The schema holds no NULL; one written by another tool reads as an
      // empty value, which is told apart only then.
      if ((v.empty() && s.is_null(k - 1)) || !sound_value(v, records::width_of(c, limits))) {
        if (!put_pending()) return duplicate;
        return "的 " + name + " 表中第 " + std::to_string(read + 1) + " 条记录的 " +
            std::string(c.name) + " 不是本程序能保存的值。";
      }
      r.*(c.member) = v;
    }
    seqs.add(s.int_at(0), read++);
    const records::KeyIndex::Hash h = records::KeyIndex::hash_of(r.*(columns.front().member));
    table.prefetch(h);
    pending.emplace_back(std::move(r), h);
    if (pending.size() == batch && !put_pending()) return duplicate;
  }
  if (!put_pending()) return duplicate;
  if (step == sqlite::Step::failed) return std::string();
  return std::nullopt;
}

// What the second reader of a load found: the courses, and the
// selections with the sequence numbers of their records in place of slots.
struct CoursesAndSelections {
  std::optional<std::string> course_fault;  // as read_records gives it
  bool selections_failed = false;           // SQLite's own failure
  bool beyond_capacity = false;             // more selections than the capacity
  bool wide_seq = false;                    // a number past 32 bits, which no run gives
};

// Reads the courses and then the selections' sequence numbers into
// into.cou and into.sel, on a connection of its own.
void read_courses_and_selections(sqlite::Connection& db, const records::Limits& limits,
                                 records::Tables& into, SeqPositions& cou_seqs,
                                 CoursesAndSelections& out) {
  out.course_fault =
      read_records<course_info>(db, course_table, course_columns, limits, into.cou, cou_seqs);
  if (out.course_fault) return;
  sqlite::Statement s;
  if (!s.prepare(db, "SELECT student, course FROM " + selection_table + " ORDER BY seq")) {
    out.selections_failed = true;
    return;
  }
  sqlite::Step step;
  constexpr std::int64_t widest = std::numeric_limits<std::int32_t>::max();
  while ((step = s.step()) == sqlite::Step::row) {
    if (static_cast<int>(into.sel.size()) >= limits.capacity) {
      out.beyond_capacity = true;
      return;
    }
    const std::int64_t st = s.int_at(0), co = s.int_at(1);
    if (st < 0 || st > widest || co < 0 || co > widest) {
      out.wide_seq = true;
      return;
    }
    into.sel.push_back({records::Slot(static_cast<std::int32_t>(st)),
                        records::Slot(static_cast<std::int32_t>(co))});
  }
  out.selections_failed = step == sqlite::Step::failed;
}

// Opens `second` on the database in a read transaction of its own and
// whether it sees the change log at `mark`, the moment this run's read
// transaction sees; when not, `second` is closed again.
bool same_moment(sqlite::Connection& second, const std::string& path, std::int64_t mark) {
  if (!second.open(path)) return false;
  lite().sqlite3_busy_handler(second.get(), wait_while_busy, nullptr);
  // It reads each page once, in order: a small cache does.
  second.run("PRAGMA cache_size = -256");
  if (!second.run("BEGIN")) return false;
  std::optional<std::int64_t> seen = log_mark(second);
  if (seen && *seen == mark) return true;
  second.run("ROLLBACK");
  return false;
}

}  // namespace

std::optional<std::string> Database::load(records::Tables& into, StudentRoom room) {
  sqlite::Connection& db = c_->db;
  // One read transaction, so that the three tables and the log are of one
  // moment.
  if (!db.run("BEGIN")) return read_failure(path_, db);
  std::optional<std::string> why = read_tables(into, room);
  if (why) {
    std::string line = why->empty() ? read_failure(path_, db) : named(path_, *why);
    db.run("ROLLBACK");
    return line;
  }
  seen_version_ = data_version();
  db.run("COMMIT");
  tables_ = &into;
  return std::nullopt;
}

std::optional<std::string> Database::read_tables(records::Tables& into, StudentRoom room) {
  sqlite::Connection& db = c_->db;
  // The limits as stored now: another run may have raised them.
  std::optional<std::int64_t> capacity = one_integer(db, "SELECT records FROM capacity");
  auto stu = stored_widths<student_info>(db, student_table, student_columns);
  auto cou = stored_widths<course_info>(db, course_table, course_columns);
  std::optional<std::int64_t> mark = log_mark(db);
  if (!capacity || !stu || !cou || !mark) return std::string();
  StoredWidth width = width_of_columns(*stu, *cou);
  if (!width.sound || *capacity < records::least_capacity || *capacity > records::most_capacity)
    return std::string("中保存的容量或栏宽不是本程序所写。");
  limits_ = {static_cast<int>(*capacity), width.width};
  into = records::Tables{};
  into.limits = limits_;
  auto fail = [&](const std::optional<std::string>& why) {
    into = records::Tables{};
    into.limits = limits_;
    return why;
  };
  std::optional<std::int64_t> stu_last = last_seq(db, student_table);
  std::optional<std::int64_t> cou_last = last_seq(db, course_table);
  std::optional<std::int64_t> sel_last = last_seq(db, selection_table);
  if (!stu_last || !cou_last || !sel_last) return fail(std::string());

  // The student records grow as they come in a session: with their room
  // set aside beforehand, a removal at a million students measured 3 ms
  // slower, for a reason not found yet. A run that only reads them sets it
  // aside, as many as the last sequence number allows and no more, so
  // that the table never doubles, which would hold its old room and its
  // new one at once.
  if (room == StudentRoom::reserved)
    into.stu.reserve(
        static_cast<std::size_t>(std::clamp<std::int64_t>(*stu_last, 0, limits_.capacity)));
  into.cou.reserve(room_for(*cou_last, limits_.capacity));
  into.stu.reserve_index(room_for(*stu_last, limits_.capacity));
  into.cou.reserve_index(room_for(*cou_last, limits_.capacity));
  into.sel.reserve(room_for(*sel_last, limits_.capacity));
  // The selections are much of a large load's memory: filled in large
  // pages, they cost a fraction of the faults.
  memory::prefer_large_pages(into.sel.data(), into.sel.capacity() * sizeof(records::select));

  SeqPositions stu_seqs(*stu_last, limits_.capacity), cou_seqs(*cou_last, limits_.capacity);
  CoursesAndSelections other;
  std::optional<std::string> student_fault;
  // The courses and the selections are read on a second connection, on a
  // thread of their own, while the students are read here: the students
  // are most of the work. Other runs may commit at any moment, so the
  // second reader is used only when its read transaction sees the same
  // moment as this one's; every commit any run makes adds to the change
  // log, so the same mark means the same committed state. Otherwise the
  // three tables are read here, one after another.
  sqlite::Connection second;
  if (same_moment(second, path_, *mark)) {
    std::thread reader(
        [&] { read_courses_and_selections(second, limits_, into, cou_seqs, other); });
    student_fault =
        read_records<student_info>(db, student_table, student_columns, limits_, into.stu, stu_seqs);
    reader.join();
    // SQLite's own failure on the second reader is told with its words,
    // which the first connection does not hold.
    if ((other.course_fault && other.course_fault->empty()) || other.selections_failed) {
      other.course_fault = failure_words(second);
      other.selections_failed = false;
    }
    second.run("COMMIT");
  } else {
    student_fault =
        read_records<student_info>(db, student_table, student_columns, limits_, into.stu, stu_seqs);
    if (!student_fault) read_courses_and_selections(db, limits_, into, cou_seqs, other);
  }
  if (student_fault) return fail(student_fault);
  if (other.course_fault) return fail(other.course_fault);
  if (other.selections_failed) return fail(std::string());

  // Each selection's numbers become its records' slots, which are their
  // positions as read.
  const std::string missing = "的选课记录指向不存在的学生或课程。";
  for (records::select& chosen : into.sel) {
    int st = stu_seqs.find(chosen.s.at);
    int co = cou_seqs.find(chosen.c.at);
    if (st < 0 || co < 0) return fail(missing);
    chosen = {into.stu.slot_at(st), into.cou.slot_at(co)};
    into.cou.unkeyed(chosen.c).people += 1;
  }
  if (other.wide_seq) return fail(std::string("的选课记录中的序号超出本程序的范围。"));
  if (other.beyond_capacity) return fail(std::string("的选课记录多于容量。"));
  last_seen_ = *mark;
  return std::nullopt;
}

ChangeOutcome Database::import(const records::Tables& t,
                               const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const std::int64_t all = t.stu.size() + t.cou.size() + static_cast<std::int64_t>(t.sel.size());
  std::int64_t done = 0;
  auto tell = [&] {
    if (progress && ++done % 4096 == 0) progress(done, all);
  };
  sqlite::Transaction tx(c_->db);
  auto rows = [&] {
    // Each record takes its position as its sequence number, so that a
    // selection names its records by their positions plus one.
    for (int p = 0; p < t.stu.size(); ++p) {
      c_->add_student_at.bind_int(1, p + 1);
      int k = 2;
      for (const auto& c : student_columns) c_->add_student_at.bind_blob(k++, t.stu[p].*(c.member));
      if (!run_to_end(c_->add_student_at)) return false;
      tell();
    }
    for (int p = 0; p < t.cou.size(); ++p) {
      c_->add_course_at.bind_int(1, p + 1);
      int k = 2;
      for (const auto& c : course_columns) c_->add_course_at.bind_blob(k++, t.cou[p].*(c.member));
      if (!run_to_end(c_->add_course_at)) return false;
      tell();
    }
    for (const records::select& s : t.sel) {
      c_->add_selection_by_seq.bind_int(1, t.stu.position_of(s.s) + 1);
      c_->add_selection_by_seq.bind_int(2, t.cou.position_of(s.c) + 1);
      if (!run_to_end(c_->add_selection_by_seq)) return false;
      tell();
    }
    return true;
  };
  std::int64_t seq = 0;
  if (!tx.begin() || !rows() || !log_change({ChangeKind::imported, {}, {}, {}}, seq) ||
      !tx.commit())
    return ChangeOutcome::failed;
  if (progress) progress(all, all);
  last_seen_ = seq;
  return ChangeOutcome::committed;
}

}  // namespace store
