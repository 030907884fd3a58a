#include "store/server_database.h"

#include "store/libpq.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <span>

#include <poll.h>
#include <unistd.h>

#include "records/columns.h"
#include "records/gbk_word.h"
#include "store/log_place.h"
#include "store/pg_handles.h"
#include "store/server_schema.h"
#include "store/server_uri.h"
#include "store/stored_values.h"

namespace store {

using records::course_columns;
using records::course_info;
using records::student_columns;
using records::student_info;
using server::table;

struct ServerDatabase::Connection {
  pg::Connection db;
};

namespace {

// The writers' lock, taken whole by what must have no change beside it
// (the schema's making, raised limits, an import, the first moment of a
// whole read, the settling of a change whose connection was lost), and
// shared by every change.
const std::string lock_statement =
    "SELECT pg_advisory_xact_lock(" + std::to_string(server::writers_lock) + ")";
// The same for a moment only, outside a transaction (a whole read's).
const std::string whole_lock_statement =
    "SELECT pg_advisory_lock(" + std::to_string(server::writers_lock) + ")";
const std::string whole_unlock_statement =
    "SELECT pg_advisory_unlock(" + std::to_string(server::writers_lock) + ")";

// How much room a change that adds a record saw in its table. With room
// for every session the server allows, additions to the table run at
// once, each sure of its room whatever the others running do; with less,
// one at a time.
enum class Room { ample, scarce };

// A change's locks: the writers' lock shared, from before the change
// takes its log number to its end, so that whoever takes it whole waits
// for every change running (log_place.h). A change that adds a record
// also takes its table's lock: shared when its room is ample, whole when
// it is scarce, so that such an addition waits for every other addition
// to the table running and checks its room against them all committed.
// Edits and removals need no more: the server locks the rows they touch,
// and the student and the course a choice names.
std::string change_locks(ChangeKind kind, Room room) {
  const std::string writers = std::to_string(server::writers_lock);
  std::string shared = "SELECT pg_advisory_xact_lock_shared(" + writers + ")";
  auto table_lock = [&](int k) {
    return shared +
        (room == Room::ample ? ", pg_advisory_xact_lock_shared(" : ", pg_advisory_xact_lock(") +
        std::to_string(server::writers_lock + k) + ")";
  };
  switch (kind) {
    case ChangeKind::student_entered: return table_lock(1);
    case ChangeKind::course_entered: return table_lock(2);
    case ChangeKind::selection_made: return table_lock(3);
    default: return shared;
  }
}

// A change's transaction: its commit returns, and frees its locks,
// before the server has flushed it; the change waits for the flush after.
const std::string change_start = "SET LOCAL synchronous_commit = off";

// A transaction that writes one record to the server's log and nothing to
// any table: its commit waits for the log to be flushed to disk up to
// itself, and so past every change this connection committed before it.
// Many clerks waiting so at once are served by one flush. Sent after a
// change's COMMIT in the change's own pipeline, or on its own.
const pg::Statement flush_message{
    "SELECT pg_logical_emit_message(true, 'course-select', '')", {}, true};
const std::vector<pg::Statement> flush_statements = {{"BEGIN", {}}, flush_message, {"COMMIT", {}}};

const std::string student_name(records::student_table_name);
const std::string course_name(records::course_table_name);
const std::string selection_name(records::selection_table_name);

std::string key_name(std::string_view record) {
  return std::string(record == student_name ? student_columns[records::key_column].name
                                            : course_columns[records::key_column].name);
}

std::string read_failure(const std::string& name, const std::string& why) {
  return "无法读取数据库 " + name + "（" + why + "）。";
}

template <class Record>
std::optional<std::vector<int>> stored_widths(pg::Connection& db, const std::string& record,
                                              std::span<const records::Column<Record>> columns) {
  std::vector<int> widths;
  for (const records::Column<Record>& col : columns) {
    pg::Result r =
        db.run("SELECT width FROM " + table("column_width") + " WHERE record = $1 AND name = $2",
               {record, col.name});
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    widths.push_back(static_cast<int>(r.integer(0, 0)));
  }
  return widths;
}

struct StoredLimits {
  std::int64_t capacity;
  std::vector<int> stu, cou;
};

std::optional<StoredLimits> stored_limits(pg::Connection& db) {
  pg::Result c = db.run("SELECT records FROM " + table("capacity"), {});
  auto stu = stored_widths<student_info>(db, student_name, student_columns);
  auto cou = stored_widths<course_info>(db, course_name, course_columns);
  if (!c.ok() || c.rows() != 1 || !stu || !cou) return std::nullopt;
  return StoredLimits{c.integer(0, 0), *stu, *cou};
}

// The limits the stored ones come to, or nothing when they are not of a
// form this program writes.
std::optional<records::Limits> limits_of(const StoredLimits& s) {
  StoredWidth width = width_of_columns(s.stu, s.cou);
  if (!width.sound || s.capacity < records::least_capacity || s.capacity > records::most_capacity)
    return std::nullopt;
  return records::Limits{static_cast<int>(s.capacity), width.width};
}

// The room a change needs, when it adds a record: the records the run saw
// in the table it adds to, or nothing.
std::optional<std::int64_t> records_seen(const records::Tables& t, ChangeKind kind) {
  switch (kind) {
    case ChangeKind::student_entered: return t.stu.size();
    case ChangeKind::course_entered: return t.cou.size();
    case ChangeKind::selection_made: return static_cast<std::int64_t>(t.sel.size());
    default: return std::nullopt;
  }
}

// What a run saw of a table a change adds to: its tables, which hold
// every row of the log up to `through` and none after, and whether the
// room it saw there is ample.
struct RoomSeen {
  const records::Tables* tables;
  std::int64_t through;
  Room room;
};

// The room a run must see in a table for additions to run at once: twice
// the sessions the server allows, so that an addition stays sure of its
// room after the catching up of a few.
Room room_of(std::int64_t slack, std::int64_t server_sessions) {
  return slack >= 2 * server_sessions ? Room::ample : Room::scarce;
}

// The query `n` of a change that adds a record: its log number, taken
// once its room is sure and only when its write is most likely to
// succeed, since a number taken by a change that then fails holds the
// other runs back until it is found missing (log_place.h). An entry's key
// is not yet held; a choice's student and course are there, and locked
// ($1 and $2 are the write's values, the record's key first).
std::string numbered(ChangeKind kind, const std::string& number) {
  static_assert(records::key_column == 0);
  auto key_free = [&](const std::string& name) {
    return "n AS (SELECT " + number + " AS seq FROM room WHERE room.sure = 1 AND NOT EXISTS " +
        "(SELECT 1 FROM " + table(name) + " x WHERE x." + key_name(name) + " = $1)), ";
  };
  switch (kind) {
    case ChangeKind::student_entered: return key_free(student_name);
    case ChangeKind::course_entered: return key_free(course_name);
    default:
      // A choice's records are locked before its number is taken, so that
      // a removal running beside it leaves it without one.
      return "chosen AS MATERIALIZED (SELECT s.seq AS student, c.seq AS course FROM " +
          table(student_name) + " s, " + table(course_name) + " c WHERE s." +
          key_name(student_name) + " = $1 AND c." + key_name(course_name) +
          " = $2 FOR SHARE OF s, c), n AS (SELECT " + number +
          " AS seq, chosen.student, chosen.course FROM room, chosen WHERE room.sure = 1), ";
  }
}

// The one statement that makes a change, logs it as this run's change
// number `change_no` and announces it, run under the change's locks. It
// gives the log's number and what the log's pruning has come to.
//
// The write must touch exactly one row, or the statement fails (so that
// a pipeline's COMMIT after it is skipped). A change that adds a record
// takes its log number first, in `n`, and the record takes it as its own
// sequence number (server_schema.h). It is checked for room against what
// the run saw (`seen`): the room the run saw is still there for sure when
// the changes of its kind logged after the rows the run applied (each
// adds one record at most), with one for every other session the server
// allows when the room is ample (each may be an addition running beside
// this one), are fewer than that room, and none of those rows was an
// import, or pruned. Otherwise the statement fails before it takes a
// number, and the run catches up and checks again.
pg::Statement change_statement(const std::optional<pg::Statement>& write, const std::string& run_id,
                               std::int64_t change_no, const LoggedChange& c,
                               const RoomSeen* seen = nullptr) {
  pg::Statement out{write ? write->sql : std::string(),
                    write ? write->params : std::vector<std::string>{}};
  auto param = [&](std::string value, const char* type) {
    out.params.push_back(std::move(value));
    return "$" + std::to_string(out.params.size()) + "::" + type;
  };
  std::string ctes, from, where;
  std::string kind = param(std::string(kind_name(c.kind)), "text");
  std::string number = "nextval('" + table("change_seq") + "')";
  if (std::optional<std::int64_t> size =
          seen ? records_seen(*seen->tables, c.kind) : std::nullopt) {
    std::string through = param(pg::bigint(seen->through), "bigint");
    std::string slack = param(pg::bigint(seen->tables->limits.capacity - *size), "bigint");
    std::string others = seen->room == Room::ample
        ? std::string("current_setting('max_connections')::bigint")
        : std::string("0");
    // The number is taken from the room, so that the server evaluates the
    // room first, and only once (a WITH query named twice is computed
    // once). The error is built from a column, so that it is raised only
    // when the room is not sure.
    ctes = "room AS (SELECT CASE WHEN (SELECT count(*) FROM " + table("change_log") +
        " a WHERE a.seq > " + through + " AND a.kind = " + kind + ") + " + others + " < " + slack +
        " AND k.pruned_through <= " + through + " AND NOT EXISTS (SELECT 1 FROM " +
        table("change_log") + " i WHERE i.seq > " + through + " AND i.kind = '" +
        std::string(kind_name(ChangeKind::imported)) +
        "') THEN 1 ELSE ('no room is sure after ' || k.pruned_through)::integer END AS sure FROM " +
        table("log_kept") + " k), " + numbered(c.kind, number);
    number = "n.seq";
    from = " FROM n";
  }
  if (write) {
    ctes += "w AS (" + write->sql + " RETURNING 1), ";
    from += from.empty() ? " FROM " : ", ";
    from += "(SELECT count(*) AS n FROM w) c";
    where = " WHERE c.n = 1";
  }
  // One by one, so that the values take their numbers in this order.
  std::string values = param(run_id, "text");
  values += ", " + param(pg::bigint(change_no), "bigint");
  values += ", " + kind;
  values += ", " + param(c.key, "bytea");
  values += ", " + param(c.other_key, "bytea");
  values += ", " + param(c.fields, "bytea");
  out.sql = "WITH " + ctes + "l AS (INSERT INTO " + table("change_log") +
      " (seq, run_id, change_no, kind, record_key, course_key, fields) SELECT " + number + ", " +
      values + from + where +
      " RETURNING seq) SELECT CASE WHEN x.n = 1 THEN x.seq ELSE ('the change touched ' || " +
      (write ? "(SELECT count(*) FROM w)" : "x.n") +
      " || ' rows, not one')::bigint END, k.pruned_through, k.keep_rows, pg_notify('" +
      std::string(server::channel) +
      "', x.seq::text) FROM (SELECT count(*) AS n, max(seq) AS seq FROM l) x, " +
      table("log_kept") + " k";
  return out;
}

// Whether a change numbered `seq` prunes the log: it passes the last
// pruned number by more than the rows kept and a sixteenth.
bool prune_due(std::int64_t seq, std::int64_t pruned, std::int64_t keep) {
  return seq - pruned > keep + std::max<std::int64_t>(1, keep / 16);
}

// Deletes the log's rows up to the newest `keep` before `seq`. A run
// whose next row is gone reads the tables whole; two runs pruning at once
// delete what either would.
bool prune(pg::Connection& db, std::int64_t seq, std::int64_t keep) {
  std::string cut = pg::bigint(seq - keep);
  return db.run("DELETE FROM " + table("change_log") + " WHERE seq <= $1", {cut}).ok() &&
      db.run("UPDATE " + table("log_kept") + " SET pruned_through = greatest(pruned_through, $1)",
             {cut})
          .ok();
}

// Logs the change as this run's change number `change_no`; the log's
// number in `seq`. Prunes the log now and then, keeping its newest rows.
bool log_change(pg::Connection& db, const std::string& run_id, std::int64_t change_no,
                const LoggedChange& c, std::int64_t& seq) {
  pg::Result r = db.run(change_statement(std::nullopt, run_id, change_no, c));
  if (!r.ok() || r.rows() != 1) return false;
  seq = r.integer(0, 0);
  std::int64_t pruned = r.integer(0, 1), keep = r.integer(0, 2);
  return !prune_due(seq, pruned, keep) || prune(db, seq, keep);
}

// A change's write: a statement and its values, made into the change's
// one statement by change_statement().
pg::Statement write_of(const std::string& sql, std::initializer_list<std::string_view> values) {
  std::vector<std::string> params;
  for (std::string_view v : values) params.emplace_back(v);
  return {sql, params};
}

// Reads one record table in sequence order into `table` through a cursor,
// noting each record's sequence number; the reason when a row cannot be
// taken, empty for the server's own failure.
template <class Record, class Table>
std::optional<std::string> read_records(pg::Connection& db, const std::string& name,
                                        std::span<const records::Column<Record>> columns,
                                        const records::Limits& limits, Table& into,
                                        std::vector<std::int64_t>& seqs) {
  if (!db.run(("DECLARE rows NO SCROLL CURSOR FOR SELECT seq, " + server::column_list(columns) +
               " FROM " + table(name) + " ORDER BY seq")
                  .c_str())
           .ok())
    return std::string();
  for (;;) {
    pg::Result r = db.run("FETCH 20000 FROM rows", {});
    if (!r.ok()) return std::string();
    if (r.rows() == 0) break;
    for (int row = 0; row < r.rows(); ++row) {
      if (into.size() >= limits.capacity) return "的 " + name + " 表中的记录多于容量。";
      Record rec{};
      int k = 1;
      for (const records::Column<Record>& c : columns) {
        std::string_view v = r.bytes(row, k);
        if (r.is_null(row, k++) || !sound_value(v, records::width_of(c, limits)))
          return "的 " + name + " 表中第 " + std::to_string(into.size() + 1) + " 条记录的 " +
              std::string(c.name) + " 不是本程序能保存的值。";
        rec.*(c.member) = v;
      }
      seqs.push_back(r.integer(row, 0));
      if (!into.push_back_if_new(std::move(rec))) return "的 " + name + " 表中有重复的键。";
    }
  }
  if (!db.run("CLOSE rows").ok()) return std::string();
  return std::nullopt;
}

// A record added takes its change's log number as its sequence number, so
// the log's numbers must run past every record's: a database whose
// records took numbers of their own (those an import gives, or those of
// an earlier version of this program) moves the log's numbers past them.
// The numbers passed by are marked pruned, so that a run that stood
// before them reads the tables whole rather than wait for them. Under the
// writers' lock whole.
bool numbers_past_records(pg::Connection& db) {
  std::string highest;
  for (const std::string* name : {&student_name, &course_name, &selection_name})
    highest +=
        (highest.empty() ? "" : ", ") + std::string("(SELECT max(seq) FROM ") + table(*name) + ")";
  pg::Result r =
      db.run("SELECT greatest(" + highest + ") > last_value FROM " + table("change_seq"), {});
  if (!r.ok() || r.rows() != 1) return false;
  if (r.integer(0, 0) != 1) return true;  // false, or no record at all
  return db.run("SELECT setval('" + table("change_seq") + "', greatest(" + highest + "))", {})
             .ok() &&
      db.run("UPDATE " + table("log_kept") + " SET pruned_through = (SELECT last_value FROM " +
                 table("change_seq") + ")",
             {})
          .ok();
}

// Milliseconds on the monotonic clock. (<chrono> cannot be compiled to
// GBK: it holds a literal outside it.)
std::int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

int position_of(const std::vector<std::int64_t>& seqs, std::int64_t seq) {
  auto it = std::lower_bound(seqs.begin(), seqs.end(), seq);
  return it != seqs.end() && *it == seq ? static_cast<int>(it - seqs.begin()) : -1;
}

}  // namespace

ServerDatabase::ServerDatabase() : c_(std::make_unique<Connection>()), run_id_(new_run_id()) {}

ServerDatabase::~ServerDatabase() = default;

namespace {

// Connects once; the URI's own connect_timeout wins over `timeout_s`.
// A session that stops in the middle of a transaction (a run stopped
// while it reads the tables) is ended by the server after a while, so
// that a log number it holds does not hold every other run back.
bool connect(pg::Connection& db, const std::string& uri, int timeout_s) {
  std::string timeout = std::to_string(timeout_s);
  return db.open({{"connect_timeout", timeout.c_str()},
                  {"application_name", "course-select"},
                  {"options", "-c idle_in_transaction_session_timeout=10s"},
                  {"dbname", uri.c_str()},
                  {"client_encoding", "GBK"}});
}

}  // namespace

ServerDatabase::Opening ServerDatabase::open(const std::string& given,
                                             const RequestedLimits& requested) {
  Opening out;
  UriReading reading = read_server_uri(given);
  if (!reading.uri) {
    out.refusal = reading.refusal;
    return out;
  }
  std::unique_ptr<ServerDatabase> d(new ServerDatabase());
  d->uri_ = given;
  d->name_ = given;
  d->connect_timeout_s_ = reading.uri->connect_timeout_s;
  pg::Connection& db = d->c_->db;
  if (!connect(db, given, default_connect_timeout_s)) {
    const char* host = db.get() ? pq().PQhost(db.get()) : nullptr;
    const char* port = db.get() ? pq().PQport(db.get()) : nullptr;
    out.refusal = "无法连接到数据库服务器（" + server_place(host ? host : "", port ? port : "") +
        "）：" + connection_reason(db.message());
    return out;
  }
  if (auto refusal = d->settle_schema(requested)) {
    out.refusal = *refusal;
    return out;
  }
  if (!d->listen()) {
    out.refusal = read_failure(given, db.message());
    return out;
  }
  out.database = std::move(d);
  return out;
}

bool ServerDatabase::listen() {
  return c_->db.run(("LISTEN " + std::string(server::channel)).c_str()).ok();
}

std::optional<std::string> ServerDatabase::settle_schema(const RequestedLimits& requested) {
  pg::Connection& db = c_->db;
  pg::Transaction t(db);
  // Under the writers' lock, so that two first runs do not both make it.
  if (!t.begin(lock_statement)) return read_failure(name_, db.message());
  pg::Result found = db.run(
      "SELECT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = $1), to_regclass($2) IS NOT NULL, "
      "current_setting('max_connections')::bigint",
      {server::schema, table("meta")});
  if (!found.ok()) return read_failure(name_, found.message());
  bool has_schema = found.integer(0, 0) != 0, has_meta = found.integer(0, 1) != 0;
  server_sessions_ = found.integer(0, 2);
  if (!has_schema) {
    std::string sql = server::schema_statements();
    if (requested.capacity)
      sql += "UPDATE " + table("capacity") +
          " SET records = " + std::to_string(*requested.capacity) + ";";
    if (requested.width)
      sql += "UPDATE " + table("column_width") +
          " SET width = " + std::to_string(*requested.width) + ";";
    pg::Result made = db.run(sql.c_str());
    if (!made.ok())
      return "无法在数据库 " + name_ + " 中建立 course_select 模式（" + made.message() + "）。";
  } else {
    if (!has_meta)
      return "数据库 " + name_ +
          " 中已有 course_select 模式，但其中没有 course_select.meta 表：它不是 course-select "
          "所建，未作任何改动。";
    pg::Result meta = db.run("SELECT application, version FROM " + table("meta"), {});
    if (!meta.ok()) return read_failure(name_, meta.message());
    if (meta.rows() != 1 || meta.bytes(0, 0) != server::application)
      return "数据库 " + name_ + " 中的 course_select 模式属于另一个程序（course_select.meta 的 " +
          "application 不是 course-select），未作任何改动。";
    std::int64_t v = meta.integer(0, 1);
    if (v != server::version && v != server::upgraded_version)
      return "数据库 " + name_ + " 中 course_select 模式的版本为 " + std::to_string(v) +
          "，本程序只能使用版本 " + std::to_string(server::version) + "。";
    // The log's numbers are moved past the records' below.
    if (v == server::upgraded_version &&
        !db.run("UPDATE " + table("meta") + " SET version = $1::bigint",
                {pg::bigint(server::version)})
             .ok())
      return "无法写入数据库 " + name_ + "（" + db.message() + "）。";
  }
  if (auto refusal = settle_limits(requested)) return refusal;
  if (!numbers_past_records(db)) return "无法写入数据库 " + name_ + "（" + db.message() + "）。";
  if (!t.commit()) return "无法写入数据库 " + name_ + "（" + db.message() + "）。";
  return std::nullopt;
}

std::optional<std::string> ServerDatabase::settle_limits(const RequestedLimits& requested) {
  pg::Connection& db = c_->db;
  std::optional<StoredLimits> stored = stored_limits(db);
  if (!stored) return read_failure(name_, db.message());
  std::optional<records::Limits> now = limits_of(*stored);
  if (!now) return "数据库 " + name_ + " 中保存的容量或栏宽不是本程序所写。";
  if (requested.capacity && *requested.capacity < now->capacity)
    return "数据库 " + name_ + " 的容量为 " + std::to_string(now->capacity) +
        " 条，--capacity 不能把它减小到 " + std::to_string(*requested.capacity) + "。";
  int wide = widest(stored->stu, stored->cou);
  if (requested.width && *requested.width < wide)
    return "数据库 " + name_ + " 中有的栏宽为 " + std::to_string(wide) +
        " 字节，--width 不能把它减小到 " + std::to_string(*requested.width) + "。";
  bool raise_capacity = requested.capacity && *requested.capacity > now->capacity;
  bool raise_width = requested.width && (!now->width || *now->width < *requested.width);
  limits_ = {raise_capacity ? *requested.capacity : now->capacity,
             raise_width ? requested.width : now->width};
  if (!raise_capacity && !raise_width) return std::nullopt;
  // The other runs learn of raised limits from the log.
  std::int64_t seq = 0;
  bool ok = db.run("UPDATE " + table("capacity") + " SET records = $1::bigint",
                   {pg::bigint(limits_.capacity)})
                .ok() &&
      (!raise_width ||
       db.run(
             "UPDATE " + table("column_width") + " SET width = $1::bigint WHERE width < $1::bigint",
             {pg::bigint(*limits_.width)})
           .ok()) &&
      log_change(db, run_id_, ++change_no_, {ChangeKind::limits_raised, {}, {}, fields_of(limits_)},
                 seq);
  if (!ok) return "无法写入数据库 " + name_ + "（" + db.message() + "）。";
  return std::nullopt;
}

std::optional<std::string> ServerDatabase::read_tables(records::Tables& into) {
  pg::Connection& db = c_->db;
  // In a transaction that holds the writers' lock whole the tables hold
  // still; otherwise one snapshot gives the tables and the log of one
  // moment.
  bool own = pq().PQtransactionStatus(db.get()) == PQTRANS_IDLE;
  // The snapshot is taken while no change runs, so that it passes no log
  // number over (log_place.h): the writers' lock is had whole for that
  // moment only, and let go at once.
  if (own && !db.run(whole_lock_statement.c_str()).ok()) return std::string();
  if (own && !db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok()) {
    db.run(whole_unlock_statement.c_str());
    return std::string();
  }
  auto fail = [&](std::optional<std::string> why) {
    if (own) db.run("ROLLBACK");
    into = records::Tables{};
    into.limits = limits_;
    return why;
  };
  // Numbers up to the pruning mark are done with, whether or not rows of
  // theirs are still kept.
  pg::Result mark = db.run("SELECT greatest((SELECT max(seq) FROM " + table("change_log") +
                               "), pruned_through) FROM " + table("log_kept"),
                           {});
  if (own && !db.run(whole_unlock_statement.c_str()).ok()) return fail(std::string());
  if (!mark.ok() || mark.rows() != 1) return fail(std::string());
  std::optional<StoredLimits> stored = stored_limits(db);
  if (!stored) return fail(std::string());
  std::optional<records::Limits> limits = limits_of(*stored);
  if (!limits) return fail(std::string("中保存的容量或栏宽不是本程序所写。"));
  into = records::Tables{};
  into.limits = *limits;
  std::vector<std::int64_t> stu_seqs, cou_seqs;
  if (auto why = read_records<student_info>(db, student_name, student_columns, *limits, into.stu,
                                            stu_seqs))
    return fail(why);
  if (auto why =
          read_records<course_info>(db, course_name, course_columns, *limits, into.cou, cou_seqs))
    return fail(why);
  if (!db.run(("DECLARE rows NO SCROLL CURSOR FOR SELECT student, course FROM " +
               table(selection_name) + " ORDER BY seq")
                  .c_str())
           .ok())
    return fail(std::string());
  for (;;) {
    pg::Result r = db.run("FETCH 50000 FROM rows", {});
    if (!r.ok()) return fail(std::string());
    if (r.rows() == 0) break;
    for (int row = 0; row < r.rows(); ++row) {
      int st = position_of(stu_seqs, r.integer(row, 0));
      int co = position_of(cou_seqs, r.integer(row, 1));
      if (st < 0 || co < 0) return fail(std::string("的选课记录指向不存在的学生或课程。"));
      if (static_cast<int>(into.sel.size()) >= limits->capacity)
        return fail(std::string("的选课记录多于容量。"));
      records::add_selection(into, st, co);
    }
  }
  if (!db.run("CLOSE rows").ok()) return fail(std::string());
  if (own && !db.run("COMMIT").ok()) return fail(std::string());
  limits_ = *limits;
  place_.start_at(mark.integer(0, 0));
  ++applied_rows_;
  return std::nullopt;
}

std::optional<std::string> ServerDatabase::load(records::Tables& into) {
  tables_ = &into;
  if (auto why = read_tables(into)) {
    return why->empty() ? read_failure(name_, c_->db.message()) : "数据库 " + name_ + *why;
  }
  return std::nullopt;
}

bool ServerDatabase::holds_records() {
  pg::Result r = c_->db.run("SELECT EXISTS (SELECT 1 FROM " + table(student_name) +
                                ") OR EXISTS (SELECT 1 FROM " + table(course_name) +
                                ") OR EXISTS (SELECT 1 FROM " + table(selection_name) + ")",
                            {});
  return !r.ok() || r.rows() != 1 || r.integer(0, 0) != 0;  // unknown counts as holding
}

std::int64_t ServerDatabase::window_end() const {
  int s = connect_timeout_s_ > 0 ? std::max(connect_timeout_s_, 2) : default_connect_timeout_s;
  return now_ms() + std::int64_t{s} * 1000;
}

bool ServerDatabase::reconnect(std::int64_t deadline) {
  pg::Connection& db = c_->db;
  for (;;) {
    std::int64_t left_s = (deadline - now_ms()) / 1000;
    if (connect(db, uri_, static_cast<int>(std::max<std::int64_t>(2, left_s))) && listen()) {
      // A server that stopped in between may have lost changes this run
      // saw committed but not yet flushed, and give their numbers again.
      read_whole_ = true;
      return true;
    }
    last_error_ = db.message();
    if (now_ms() + 100 >= deadline) return false;
    usleep(100 * 1000);
  }
}

bool ServerDatabase::others_announced() {
  pg::Connection& db = c_->db;
  if (!db.usable()) return false;
  bool news = false;
  pq().PQconsumeInput(db.get());
  while (PGnotify* n = pq().PQnotifies(db.get())) {
    news = news || n->be_pid != pq().PQbackendPID(db.get());
    pq().PQfreemem(n);
  }
  return news;
}

std::vector<std::string> ServerDatabase::look() {
  if (!tables_) return {};
  pg::Connection& db = c_->db;
  bool news = others_announced();
  // A connection lost between screens is made again at once, once: what
  // was announced meanwhile never reached it.
  if (!db.usable()) news = reconnect(now_ms());
  // A run whose tables could not be brought up to date catches up now.
  if (news || read_whole_ || catch_up_due_ || place_.open()) {
    // A screen shows every change committed before it: rows read past a
    // number still open wait for it, most likely a change about to commit.
    if (catch_up() == CaughtUp::yes && place_.open()) catch_up_through(place_.seen());
  }
  return std::move(notes_);
}

pg::Statement ServerDatabase::catch_up_statement() const {
  return {
      "SELECT l.seq, l.run_id, l.change_no, l.kind, l.record_key, l.course_key, l.fields, "
      "k.pruned_through FROM " +
          table("change_log") + " l, " + table("log_kept") + " k WHERE l.seq > $1 ORDER BY l.seq",
      {pg::bigint(place_.through())}};
}

ServerDatabase::CaughtUp ServerDatabase::catch_up() {
  return caught_up(c_->db.run(catch_up_statement()));
}

ServerDatabase::CaughtUp ServerDatabase::caught_up(const pg::Result& r) {
  pg::Connection& db = c_->db;
  if (!r.ok()) return CaughtUp::no;
  // Rows this run has not seen were pruned: the tables are read whole.
  bool whole = read_whole_ || (r.rows() > 0 && r.integer(0, 7) > place_.through());
  bool passed = false;
  for (int row = 0; row < r.rows() && !whole && !passed; ++row) {
    const std::int64_t seq = r.integer(row, 0);
    switch (place_.next(seq, now_ms())) {
      case LogPlace::Row::seen: continue;
      case LogPlace::Row::passed: passed = true; continue;  // read again later
      case LogPlace::Row::apply: break;
    }
    std::optional<ChangeKind> kind = kind_named(r.bytes(row, 3));
    LoggedChange c{kind.value_or(ChangeKind::imported), std::string(r.bytes(row, 4)),
                   std::string(r.bytes(row, 5)), std::string(r.bytes(row, 6))};
    if (c.kind == ChangeKind::imported || !apply(*tables_, c)) {
      whole = true;
      break;
    }
    std::int64_t number = r.integer(row, 2);
    if (r.bytes(row, 1) == run_id_ && told_failed_.erase(number))
      notes_.push_back("注意：先前提示写入失败的修改（" + describe(c) + "）其实已经保存。");
    place_.applied(seq);
    ++applied_rows_;
  }
  if (r.rows() > 0) place_.saw(r.integer(r.rows() - 1, 0));
  // A number open for long is most likely a change rolled back: once
  // every change running has ended, a read again settles it.
  if (!whole && place_.wants_drain(now_ms()) && drained()) {
    place_.drained();
    return caught_up(db.run(catch_up_statement()));
  }
  if (whole) {
    std::int64_t from = place_.through();
    if (read_tables(*tables_)) return CaughtUp::no;
    read_whole_ = false;
    if (!told_failed_.empty()) {
      pg::Result own = db.run("SELECT change_no, kind, record_key, course_key FROM " +
                                  table("change_log") + " WHERE run_id = $1 AND seq > $2",
                              {run_id_, pg::bigint(from)});
      for (int row = 0; own.ok() && row < own.rows(); ++row) {
        LoggedChange c{kind_named(own.bytes(row, 1)).value_or(ChangeKind::imported),
                       std::string(own.bytes(row, 2)),
                       std::string(own.bytes(row, 3)),
                       {}};
        if (told_failed_.erase(own.integer(row, 0)))
          notes_.push_back("注意：先前提示写入失败的修改（" + describe(c) + "）其实已经保存。");
      }
    }
  }
  limits_ = tables_->limits;
  catch_up_due_ = false;
  return CaughtUp::yes;
}

ChangeOutcome ServerDatabase::make(const LoggedChange& change,
                                   const std::function<pg::Statement()>& write) {
  pg::Connection& db = c_->db;
  last_error_.clear();
  // A connection found lost before anything of the change is sent is
  // simply made again.
  if (!db.usable() && !reconnect(window_end())) return ChangeOutcome::failed;
  const std::int64_t number = ++change_no_;
  // The change is checked against the tables as the run last saw them,
  // and sent; the server checks it again against the records as they
  // now are. A refusal by either is settled by catching up and checking
  // again: what the tables then say is the answer.
  bool fresh = false;  // the tables caught up since the change began
  for (int tries = 1;; ++tries) {
    ChangeOutcome verdict = check(*tables_, change);
    Answer answer = Answer::refused;
    if (verdict == ChangeOutcome::committed) {
      Attempt a = attempt(change, write(), number);
      if (a.answer == Answer::ended) return ended(a, number);
      answer = a.answer;
    } else if (fresh) {
      return verdict;
    }
    const std::int64_t seen = applied_rows_;
    if (catch_up() == CaughtUp::no || catch_up_through(place_.seen()) == CaughtUp::no) {
      last_error_ = db.message();
      return db.usable() ? ChangeOutcome::failed : settle_lost(number);
    }
    // A refusal of a change checked against fresh tables that nothing new
    // explains is the server's own failure, or rows changed behind the
    // log's back. A deadlock or a serialization failure is tried again,
    // some times; each other try follows a change another run committed.
    bool news = applied_rows_ != seen;
    if (fresh && verdict == ChangeOutcome::committed &&
        ((!news && (answer != Answer::again || tries >= most_tries)) || tries >= most_tries * 16))
      return ChangeOutcome::failed;
    fresh = true;
  }
}

ServerDatabase::Attempt ServerDatabase::attempt(const LoggedChange& change,
                                                const pg::Statement& write, std::int64_t number) {
  pg::Connection& db = c_->db;
  // In one round trip: the change's locks; the write; the log row, which
  // checks the room the change needs; the COMMIT; the wait for the flush,
  // after the locks are freed; and the log's rows after the run's place,
  // this change's among them. Nothing under a lock waits for this run.
  std::optional<std::int64_t> size = records_seen(*tables_, change.kind);
  const Room room =
      size ? room_of(tables_->limits.capacity - *size, server_sessions_) : Room::scarce;
  const RoomSeen seen{tables_, place_.through(), room};
  const std::vector<pg::Statement> then{{change_start, {}},
                                        {change_locks(change.kind, room), {}, true},
                                        change_statement(write, run_id_, number, change, &seen)};
  std::vector<pg::Statement> after = flush_statements;
  after.push_back(catch_up_statement());
  std::vector<pg::Result> r;
  {
    pg::Transaction t(db);
    r = t.run_piped(then, after);
    last_error_ = db.message();
  }  // a change the server skipped is rolled back here
  const std::size_t commit_at = then.size(), flush_at = commit_at + flush_statements.size();
  const pg::Result& made = r[commit_at - 1];
  Attempt a;
  a.committed = pg::Transaction::committed(r[commit_at]);
  a.flushed = a.committed && pg::Transaction::committed(r[flush_at]);
  if (a.committed && made.ok() && made.rows() == 1) {
    a.seq = made.integer(0, 0);
    std::int64_t keep = made.integer(0, 2);
    // After the change, in a transaction of its own; one that fails is
    // made by a later change.
    if (prune_due(a.seq, made.integer(0, 1), keep)) {
      pg::Transaction t(db);
      if (t.begin() && prune(db, a.seq, keep)) t.commit();
    }
  }
  // The log's rows bring the change to the tables with the others'
  // before it; a change whose rows did not come is brought by the look
  // before the next screen.
  if (!r.back().ok() || caught_up(r.back()) == CaughtUp::no) catch_up_due_ = true;
  // Past a number still open, most likely a change about to commit.
  if (a.seq != 0 && !catch_up_due_) catch_up_through(a.seq);
  if (a.committed || !db.usable()) {
    a.answer = Answer::ended;
  } else {
    for (const pg::Result& each : r)
      if (each.sqlstate() == "40P01" || each.sqlstate() == "40001") a.answer = Answer::again;
  }
  return a;
}

ChangeOutcome ServerDatabase::ended(const Attempt& a, std::int64_t number) {
  if (a.committed && a.seq != 0 && a.flushed) return ChangeOutcome::committed;
  if (!c_->db.usable()) return settle_lost(number);
  // Committed, but not known to be on disk: told as failed, and as saved
  // after all when the log shows it.
  if (a.committed) told_failed_.insert(number);
  return ChangeOutcome::failed;
}

ServerDatabase::CaughtUp ServerDatabase::catch_up_through(std::int64_t seq) {
  pg::Connection& db = c_->db;
  const std::int64_t give_up = now_ms() + 2 * 1000;
  while (place_.through() < seq) {
    if (!db.usable() || now_ms() >= give_up) {
      catch_up_due_ = true;
      return CaughtUp::no;
    }
    // The change that took the number announces its commit; one that
    // rolled back announces nothing, and is settled once open for long.
    if (!others_announced()) {
      pollfd socket{pq().PQsocket(db.get()), POLLIN, 0};
      poll(&socket, 1, 5);
    }
    if (catch_up() == CaughtUp::no) return CaughtUp::no;
  }
  return CaughtUp::yes;
}

bool ServerDatabase::drained() {
  pg::Connection& db = c_->db;
  // In a transaction that holds the writers' lock whole no change runs.
  if (pq().PQtransactionStatus(db.get()) != PQTRANS_IDLE) return true;
  pg::Transaction t(db);
  return t.begin("SET LOCAL lock_timeout = '1s'; " + lock_statement) && t.commit();
}

bool ServerDatabase::flushed() {
  pg::Transaction t(c_->db);
  return pg::Transaction::committed(t.run_piped({flush_message}).back());
}

ChangeOutcome ServerDatabase::settle_lost(std::int64_t number) {
  pg::Connection& db = c_->db;
  const std::int64_t deadline = window_end();
  while (now_ms() < deadline && reconnect(deadline)) {
    std::int64_t left = deadline - now_ms();
    pg::Transaction t(db);
    // With the writers' lock whole the change's own transaction, which
    // holds it shared, has ended if the server still ran it: what the log
    // says now is final.
    bool locked =
        t.begin("SET LOCAL lock_timeout = " + std::to_string(std::max<std::int64_t>(1, left)) +
                ";" + lock_statement);
    pg::Result found;
    if (locked)
      found =
          db.run("SELECT 1 FROM " + table("change_log") + " WHERE run_id = $1 AND change_no = $2",
                 {run_id_, pg::bigint(number)});
    if (locked && found.ok()) {
      bool made = found.rows() > 0;
      catch_up();  // a change that was made comes in with the others
      t.commit();
      // Found, it may still wait for its flush.
      if (made && !flushed()) continue;
      return made ? ChangeOutcome::committed : ChangeOutcome::failed;
    }
    if (db.usable()) break;  // the lock was not had in time
  }
  told_failed_.insert(number);
  return ChangeOutcome::failed;
}

ChangeOutcome ServerDatabase::add(const student_info& r) {
  return make(entered(r), [&] {
    return write_of(server::insert_statement<student_info>(student_name, student_columns),
                    {r.stu_ID.view(), r.stu_name.view(), r.sex.view(), r.age.view(),
                     r.collage.view(), r.grade.view(), r.contact.view()});
  });
}

ChangeOutcome ServerDatabase::add(const course_info& r) {
  return make(entered(r), [&] {
    return write_of(server::insert_statement<course_info>(course_name, course_columns),
                    {r.course_ID.view(), r.course_name.view(), r.property.view(), r.period.view(),
                     r.credit.view(), r.time.view()});
  });
}

ChangeOutcome ServerDatabase::replace(std::string_view old_key, const student_info& r) {
  return make(replaced(old_key, r), [&] {
    return write_of(server::update_statement<student_info>(student_name, student_columns),
                    {r.stu_ID.view(), r.stu_name.view(), r.sex.view(), r.age.view(),
                     r.collage.view(), r.grade.view(), r.contact.view(), old_key});
  });
}

ChangeOutcome ServerDatabase::replace(std::string_view old_key, const course_info& r) {
  return make(replaced(old_key, r), [&] {
    return write_of(server::update_statement<course_info>(course_name, course_columns),
                    {r.course_ID.view(), r.course_name.view(), r.property.view(), r.period.view(),
                     r.credit.view(), r.time.view(), old_key});
  });
}

ChangeOutcome ServerDatabase::remove_student(std::string_view key) {
  return make(student_removed(key), [&] {
    return write_of(
        "DELETE FROM " + table(student_name) + " WHERE " + key_name(student_name) + " = $1", {key});
  });
}

ChangeOutcome ServerDatabase::remove_course(std::string_view key) {
  return make(course_removed(key), [&] {
    return write_of(
        "DELETE FROM " + table(course_name) + " WHERE " + key_name(course_name) + " = $1", {key});
  });
}

ChangeOutcome ServerDatabase::add_selection(std::string_view student_key,
                                            std::string_view course_key) {
  return make(selection_made(student_key, course_key), [&] {
    return write_of("INSERT INTO " + table(selection_name) +
                        " (seq, student, course) SELECT n.seq, n.student, n.course FROM n",
                    {student_key, course_key});
  });
}

namespace {

// COPY's text form of a bytea value: \\x and its bytes in hexadecimal.
void put_bytes(std::string& out, std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  out += "\\\\x";
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
}

// Sends rows to a COPY ... FROM STDIN in pieces; whether the server took
// them all.
class CopyIn {
 public:
  explicit CopyIn(pg::Connection& db) : db_(db) {}
  bool start(const std::string& sql) {
    pg::Result r = db_.run(sql.c_str());
    return r.copying_in();
  }
  bool add(const std::string& row) {
    pending_ += row;
    return pending_.size() < (1 << 20) || flush();
  }
  bool finish() {
    if (!flush() || pq().PQputCopyEnd(db_.get(), nullptr) != 1) return false;
    bool ok = true;
    while (PGresult* r = pq().PQgetResult(db_.get())) {
      pg::Result owned(r);
      ok = ok && owned.ok();
    }
    return ok;
  }

 private:
  bool flush() {
    bool ok = pending_.empty() ||
        pq().PQputCopyData(db_.get(), pending_.data(), static_cast<int>(pending_.size())) == 1;
    pending_.clear();
    return ok;
  }
  pg::Connection& db_;
  std::string pending_;
};

template <class Record, class Table>
bool copy_records(pg::Connection& db, const std::string& name,
                  std::span<const records::Column<Record>> columns, const Table& t,
                  const std::function<void()>& tell) {
  CopyIn copy(db);
  if (!copy.start("COPY " + table(name) + " (seq, " + server::column_list(columns) +
                  ") FROM STDIN"))
    return false;
  std::string row;
  for (int p = 0; p < t.size(); ++p) {
    row = std::to_string(p + 1);
    for (const records::Column<Record>& c : columns) {
      row += '\t';
      put_bytes(row, t[p].*(c.member));
    }
    row += '\n';
    if (!copy.add(row)) return false;
    tell();
  }
  return copy.finish();
}

}  // namespace

ChangeOutcome ServerDatabase::import(
    const records::Tables& t, const std::function<void(std::int64_t, std::int64_t)>& progress) {
  pg::Connection& db = c_->db;
  const std::int64_t all = t.stu.size() + t.cou.size() + static_cast<std::int64_t>(t.sel.size());
  std::int64_t done = 0;
  std::function<void()> tell = [&] {
    if (progress && ++done % 4096 == 0) progress(done, all);
  };
  pg::Transaction tx(db);
  // Each record takes its position as its sequence number, so that a
  // selection names its records by their positions plus one.
  bool ok = tx.begin(lock_statement) &&
      copy_records<student_info>(db, student_name, student_columns, t.stu, tell) &&
      copy_records<course_info>(db, course_name, course_columns, t.cou, tell);
  if (ok) {
    CopyIn copy(db);
    ok = copy.start("COPY " + table(selection_name) + " (seq, student, course) FROM STDIN");
    for (std::size_t k = 0; ok && k < t.sel.size(); ++k) {
      ok = copy.add(std::to_string(k + 1) + '\t' +
                    std::to_string(t.stu.position_of(t.sel[k].s) + 1) + '\t' +
                    std::to_string(t.cou.position_of(t.sel[k].c) + 1) + '\n');
      tell();
    }
    ok = ok && copy.finish();
  }
  // The records added from now on take log numbers past these.
  ok = ok && numbers_past_records(db);
  std::int64_t seq = 0;
  ok = ok && log_change(db, run_id_, ++change_no_, {ChangeKind::imported, {}, {}, {}}, seq) &&
      tx.commit();
  if (!ok) {
    last_error_ = db.message();
    return ChangeOutcome::failed;
  }
  if (progress) progress(all, all);
  place_.start_at(seq);
  return ChangeOutcome::committed;
}

}  // namespace store
