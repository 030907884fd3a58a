// Sixteen clerks at once on one database, and what must hold afterwards:
// the database equals the changes of the log applied in its order to a
// model of the tables, every change a screen confirmed is in the log as
// that run's, and nothing else is; no key is held twice, no selection
// names a missing record, every course's count (as the runs show it)
// equals its live selections; no run hung, ended other than by its input,
// or told a failed commit. One of the clerks may be killed with SIGKILL at
// random moments and started again: its change in flight is then in the
// log whole or not at all.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clerk.h"

namespace load_tests {

// A log row as the test reads it back.
struct LogRow {
  std::string run_id;
  long long change_no;
  Change change;
};

// The tables as the database holds them, in their order: each record's
// fields joined by tabs, each selection as "student\tcourse".
struct Tables {
  std::vector<std::string> students, courses, selections;
  bool operator==(const Tables&) const = default;
};

// The engine under the clerks.
class Engine {
 public:
  virtual ~Engine() = default;
  // The --database value.
  virtual std::string target() const = 0;
  virtual std::vector<LogRow> log() = 0;
  virtual Tables tables() = 0;
};

// The changes of the log applied in order; the first rule a row breaks.
struct Model {
  Tables t;
  std::string fault;

  static std::string key(const std::string& fields) { return fields.substr(0, fields.find('\t')); }
  static int find(const std::vector<std::string>& records, const std::string& k) {
    for (std::size_t p = 0; p < records.size(); ++p)
      if (key(records[p]) == k) return static_cast<int>(p);
    return -1;
  }
  void apply(const Change& c) {
    bool stu = c.kind.starts_with("student");
    std::vector<std::string>& records = stu ? t.students : t.courses;
    auto side = [&](const std::string& sel) {
      std::size_t tab = sel.find('\t');
      return stu ? sel.substr(0, tab) : sel.substr(tab + 1);
    };
    if (c.kind == "student_entered" || c.kind == "course_entered") {
      if (find(records, c.key) >= 0) return fail(c, "its key is held already");
      records.push_back(c.fields);
    } else if (c.kind == "student_replaced" || c.kind == "course_replaced") {
      int p = find(records, c.key);
      int other = find(records, key(c.fields));
      if (p < 0) return fail(c, "no such record");
      if (other >= 0 && other != p) return fail(c, "its new key is another record's");
      records[static_cast<std::size_t>(p)] = c.fields;
      for (std::string& sel : t.selections) {
        if (side(sel) != c.key) continue;
        std::size_t tab = sel.find('\t');
        sel = stu ? key(c.fields) + sel.substr(tab) : sel.substr(0, tab + 1) + key(c.fields);
      }
    } else if (c.kind == "student_removed" || c.kind == "course_removed") {
      int p = find(records, c.key);
      if (p < 0) return fail(c, "no such record");
      records.erase(records.begin() + p);
      std::erase_if(t.selections, [&](const std::string& sel) { return side(sel) == c.key; });
    } else if (c.kind == "selection_made") {
      if (find(t.students, c.key) < 0 || find(t.courses, c.other_key) < 0)
        return fail(c, "it names a missing record");
      t.selections.push_back(c.key + "\t" + c.other_key);
    } else if (c.kind != "limits_raised") {
      return fail(c, "a kind the clerks never make");
    }
  }
  void fail(const Change& c, const char* why) {
    if (fault.empty()) fault = describe(c) + ": " + why;
  }
  // Each course's live selections.
  std::map<std::string, int> counts() const {
    std::map<std::string, int> n;
    for (const std::string& c : t.courses) n[key(c)] = 0;
    for (const std::string& sel : t.selections) n[sel.substr(sel.find('\t') + 1)] += 1;
    return n;
  }
};

// The counts the course list of a run's screens shows, by key.
inline std::map<std::string, int> shown_counts(const std::string& screens) {
  std::map<std::string, int> n;
  std::size_t at = screens.find(expected::course_block_header);
  if (at == std::string::npos) return n;
  std::size_t end = screens.find(expected::list_menu, at);
  std::string block = screens.substr(at, end - at);
  std::size_t line = 0;
  while ((line = block.find("\n\t", line)) != std::string::npos) {
    std::size_t stop = block.find('\n', line + 1);
    std::string row =
        block.substr(line + 2, stop == std::string::npos ? std::string::npos : stop - line - 2);
    line = stop == std::string::npos ? block.size() : stop;
    if (row.empty() || row[0] == '-' || row.starts_with("代码")) continue;
    std::vector<std::string> cells;
    std::size_t from = 0, tab;
    while ((tab = row.find('\t', from)) != std::string::npos) {
      cells.push_back(row.substr(from, tab - from));
      from = tab + 1;
    }
    cells.push_back(row.substr(from));
    if (cells.size() >= 7) n[cells[0]] = std::atoi(cells.back().c_str());
  }
  return n;
}

struct LoadPlan {
  int clerks = 16;
  int changes = 300;
  std::uint32_t seed = 20240624;
  bool kill_one = false;  // clerk 0 killed at random moments and started again
  int kills = 6;
};

// The seed from LOAD_SEED when set, the fixed one otherwise.
inline std::uint32_t seed_from_environment(std::uint32_t fixed) {
  const char* s = std::getenv("LOAD_SEED");
  return s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : fixed;
}

inline void run_clerks(Engine& engine, LoadPlan plan) {
  plan.seed = seed_from_environment(plan.seed);
  std::cout << "seed " << plan.seed << " (LOAD_SEED=N to change), " << plan.clerks << " clerks, "
            << plan.changes << " changes each"
            << (plan.kill_one ? ", clerk 0 killed at random moments" : "") << std::endl;
  const std::vector<std::string> args = {"--database", engine.target(), "--capacity", "5000"};
  // The database made before the clerks come, so that no two make it.
  {
    Clerk first(99, plan.seed, args);
    ASSERT_TRUE(first.begin());
    ASSERT_EQ(first.leave(), 0);
  }
  std::vector<std::unique_ptr<Clerk>> clerks;
  for (int k = 0; k < plan.clerks; ++k)
    clerks.push_back(
        std::make_unique<Clerk>(k, plan.seed * 31 + static_cast<std::uint32_t>(k), args));

  std::atomic<int> busy{plan.clerks};
  std::vector<std::string> screens(static_cast<std::size_t>(plan.clerks));
  std::vector<int> statuses(static_cast<std::size_t>(plan.clerks), -1);
  std::atomic<int> all_done{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < plan.clerks; ++k) {
    threads.emplace_back([&, k] {
      Clerk& c = *clerks[static_cast<std::size_t>(k)];
      // A kill and a restart never cross: the killer kills under the same
      // lock, and only while the changes go on.
      auto restart = [&] {
        std::lock_guard<std::mutex> hold(c.life);
        c.killed.store(false);
        return c.restart();
      };
      bool alive = c.begin();
      for (int n = 0; n < plan.changes && (alive || c.killed.load()); ++n) {
        if (!alive && !(alive = restart())) break;
        alive = c.step();
      }
      {
        std::lock_guard<std::mutex> hold(c.life);
        c.changes_over = true;
      }
      if (!alive && c.killed.load()) alive = restart();
      busy -= 1;
      // The last screens once every clerk has made its changes, so that
      // each run shows the same tables.
      while (busy.load() > 0) usleep(10000);
      if (alive) {
        std::optional<std::string> last = c.final_screens();
        if (last) screens[static_cast<std::size_t>(k)] = *last;
        statuses[static_cast<std::size_t>(k)] = c.leave();
      } else {
        c.program().stop();
      }
      all_done += 1;
    });
  }
  int kills = 0;
  if (plan.kill_one) {
    std::mt19937 random(plan.seed ^ 0x9e3779b9u);
    for (int n = 0; n < plan.kills && busy.load() == plan.clerks; ++n) {
      usleep(20000 + random() % 150000);
      Clerk& c = *clerks[0];
      std::lock_guard<std::mutex> hold(c.life);
      if (c.changes_over) break;
      c.killed.store(true);
      c.program().kill_now();
      kills += 1;
    }
  }
  for (std::thread& t : threads) t.join();
  if (plan.kill_one) {
    std::size_t runs = clerks[0]->incarnations().size();
    std::cout << kills << " kills of clerk 0, which ran " << runs << " times" << std::endl;
    EXPECT_GE(runs, 3u) << "the kills came too late to fall among the changes";
  }
  int conflicts = 0;
  for (const auto& c : clerks) conflicts += c->troubles().conflicts;
  std::cout << conflicts << " edits or removals of records another run had removed" << std::endl;

  // What the runs said.
  for (int k = 0; k < plan.clerks; ++k) {
    const Troubles& t = clerks[static_cast<std::size_t>(k)]->troubles();
    EXPECT_EQ(t.hung, 0) << "clerk " << k << " hung at: " << t.last_hang;
    EXPECT_EQ(t.odd_end, 0) << "clerk " << k << " ended other than by its input";
    EXPECT_EQ(t.write_failed, 0) << "clerk " << k << " was told of a failed commit";
    EXPECT_EQ(statuses[static_cast<std::size_t>(k)], 0) << "clerk " << k;
  }

  // Every run's changes in the log, by run.
  std::vector<LogRow> log = engine.log();
  std::map<std::string, std::vector<Change>> by_run;
  for (const LogRow& r : log)
    if (r.change.kind != "limits_raised") by_run[r.run_id].push_back(r.change);
  std::set<std::string> matched;
  int confirmed_all = 0;
  for (int k = 0; k < plan.clerks; ++k) {
    for (const Incarnation& i : clerks[static_cast<std::size_t>(k)]->incarnations()) {
      confirmed_all += static_cast<int>(i.confirmed.size());
      std::optional<std::string> found;
      for (const auto& [run, changes] : by_run) {
        if (matched.contains(run)) continue;
        bool same = changes == i.confirmed;
        // A run killed may have committed the change it had in flight.
        bool plus_one = i.in_flight && changes.size() == i.confirmed.size() + 1 &&
            std::equal(i.confirmed.begin(), i.confirmed.end(), changes.begin()) &&
            changes.back() == *i.in_flight;
        if (same || plus_one) {
          found = run;
          break;
        }
      }
      if (found) {
        matched.insert(*found);
      } else {
        EXPECT_TRUE(i.confirmed.empty())
            << "clerk " << k << ": no run in the log holds its " << i.confirmed.size()
            << " confirmed changes, the first " << describe(i.confirmed.front());
      }
    }
  }
  for (const auto& [run, changes] : by_run)
    EXPECT_TRUE(matched.contains(run))
        << "the log holds " << changes.size() << " changes of run " << run
        << " that no screen confirmed, the first " << describe(changes.front());
  std::cout << log.size() << " changes in the log, " << confirmed_all << " confirmed" << std::endl;
  EXPECT_GT(confirmed_all, plan.clerks * plan.changes / 3);

  // The database is the log applied in its order.
  Model model;
  for (const LogRow& r : log) model.apply(r.change);
  EXPECT_EQ(model.fault, "") << "a logged change breaks the rules";
  Tables held = engine.tables();
  EXPECT_EQ(held.students, model.t.students);
  EXPECT_EQ(held.courses, model.t.courses);
  EXPECT_EQ(held.selections, model.t.selections);

  // Every run, brought up to date by its look, shows the same tables, and
  // each course's count is its live selections.
  const std::map<std::string, int> counts = model.counts();
  for (int k = 0; k < plan.clerks; ++k) {
    const std::string& s = screens[static_cast<std::size_t>(k)];
    ASSERT_FALSE(s.empty()) << "clerk " << k << " showed no last screens";
    EXPECT_EQ(shown_counts(s), counts) << "clerk " << k;
    EXPECT_EQ(s, screens[0]) << "clerk " << k << " shows other tables than clerk 0";
  }
}

}  // namespace load_tests
