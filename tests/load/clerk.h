// One clerk at the real program: a run on a shared database with its
// standard input and output on pipes, driven by a seeded script of
// changes, lookups and lists. Each line is typed as soon as the screen
// before it has been shown whole, and what follows is read from what the
// screen then says: a conflict with another clerk's change takes the way
// the screen takes (another key typed, the way back), so the script holds
// whatever the others do. The clerk keeps what its screens confirmed, in
// order, as the change log names changes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "run_program.h"

namespace load_tests {

// A change as the log holds it: its kind, the keys it names, its fields.
struct Change {
  std::string kind, key, other_key, fields;
  bool operator==(const Change&) const = default;
};

inline std::string describe(const Change& c) {
  std::string f = c.fields;
  for (char& ch : f)
    if (ch == '\t') ch = ' ';
  return c.kind + " " + c.key + " " + c.other_key + " [" + f + "]";
}

// The program on two pipes.
class Program {
 public:
  Program() = default;
  ~Program() { stop(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool start(const std::vector<std::string>& args) {
    // A line typed to a run killed a moment ago is lost, not the test's end.
    signal(SIGPIPE, SIG_IGN);
    // Everything the child needs is made before the fork: other threads
    // of the test may hold the allocator's locks at that moment, so the
    // child only duplicates descriptors and executes.
    std::string program = testing_support::program_path();
    std::vector<std::string> copy = args;
    std::vector<char*> argv = {program.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {"LC_ALL=C"};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("LC_ALL=")) env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      signal(SIGPIPE, SIG_DFL);  // the test ignores it; the program is told as on any pipe
      dup2(to[0], 0);
      dup2(from[1], 1);
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in_ = to[1];
    out_ = from[0];
    pid_.store(pid);
    seen_.clear();
    return true;
  }

  // Types a line: what the program shows next is its answer.
  void send(std::string_view line) {
    last_ += std::string(seen_.size() > 300 ? seen_.substr(seen_.size() - 300) : seen_) + "<<" +
        std::string(line) + ">>";
    if (last_.size() > 3000) last_ = last_.substr(last_.size() - 3000);
    seen_.clear();
    std::string l(line);
    l += '\n';
    std::size_t done = 0;
    while (done < l.size()) {
      ssize_t n = ::write(in_, l.data() + done, l.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the program is gone; the next wait says so
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads until what was shown since the last line ends with one of the
  // tails: its index; -1 when the output ended (the program exited or was
  // killed), -2 when nothing ended so within the time.
  int wait(std::initializer_list<std::string_view> tails, int timeout_ms = 60000) {
    for (;;) {
      int k = 0;
      for (std::string_view t : tails) {
        if (std::string_view(seen_).ends_with(t)) return k;
        ++k;
      }
      pollfd p{out_, POLLIN, 0};
      int r = poll(&p, 1, timeout_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return -2;
      char buf[65536];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      seen_.append(buf, static_cast<std::size_t>(n));
    }
  }

  const std::string& seen() const { return seen_; }
  std::string last_;
  bool shows(std::string_view text) const { return seen_.find(text) != std::string::npos; }
  pid_t pid() const { return pid_.load(); }

  // Ends the input and waits for the end: the exit status, or 128 + the
  // signal.
  int finish() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    int status = 0;
    pid_t pid = pid_.exchange(-1);
    if (pid < 0) return -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    close_out();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void kill_now() {
    pid_t pid = pid_.load();
    if (pid > 0) ::kill(pid, SIGKILL);
  }

  void stop() {
    if (pid_.load() > 0) {
      kill_now();
      finish();
    }
    close_out();
  }

 private:
  void close_out() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  std::atomic<pid_t> pid_{-1};
  int in_ = -1, out_ = -1;
  std::string seen_;
};

// What a clerk saw go wrong, beside the changes it confirmed.
struct Troubles {
  int hung = 0;           // a screen that did not come within a minute
  int write_failed = 0;   // a failed commit: a busy or serialization error not absorbed
  int odd_end = 0;        // a run that ended other than by its input (and not killed)
  int conflicts = 0;      // conflicts told with the screens' texts (for the record)
  std::string last_hang;  // what the hung screen showed
};

struct Incarnation {
  std::vector<Change> confirmed;
  std::optional<Change> in_flight;  // sent, not yet confirmed or refused, when killed
};

class Clerk {
 public:
  Clerk(int number, std::uint32_t seed, std::vector<std::string> args)
      : number_(number), random_(seed), args_(std::move(args)) {}

  // Starts the run and waits for the main menu.
  bool begin() {
    incarnations_.emplace_back();
    if (!p_.start(args_)) return false;
    return at_home();
  }

  // One random change (an entry, a choice, a key edit, a removal), with a
  // lookup, a list or the statistics now and then before it. False when
  // the run is gone: killed, or ended for another reason.
  bool step() {
    if (pick(10) < 3 && !browse()) return false;
    switch (pick(20)) {
      case 0:
      case 1:
      case 2:
      case 3: return enter(true);
      case 4:
      case 5:
      case 6: return enter(false);
      case 7:
      case 8:
      case 9:
      case 10:
      case 11:
      case 12: return choose();
      case 13:
      case 14: return edit(true);
      case 15: return edit(false);
      case 16:
      case 17: return remove(true);
      default: return remove(false);
    }
  }

  // After a kill: the next run from the main menu on.
  bool restart() {
    p_.finish();
    return begin();
  }

  // The screens that show the whole tables, as the run holds them now.
  std::optional<std::string> final_screens() {
    std::string out;
    for (bool students : {true, false}) {
      p_.send(students ? "1" : "2");
      if (!wait({expected::answer_prompt})) return std::nullopt;
      p_.send("3");
      int r = index({expected::list_menu, expected::pause_prompt});
      if (r < 0) return std::nullopt;
      out += p_.seen();
      p_.send(r == 0 ? "3" : "");
      if (!wait({expected::answer_prompt})) return std::nullopt;
      p_.send("4");
      if (!wait({expected::answer_prompt})) return std::nullopt;
    }
    p_.send("4");
    if (!wait({expected::pause_prompt})) return std::nullopt;
    out += p_.seen();
    p_.send("");
    if (!wait({expected::answer_prompt})) return std::nullopt;
    return out;
  }

  // Leaves from the main menu: the exit status.
  int leave() {
    p_.send("5");
    return p_.finish();
  }

  Program& program() { return p_; }
  const std::vector<Incarnation>& incarnations() const { return incarnations_; }
  const Troubles& troubles() const { return troubles_; }
  // Marks the run as killed on purpose: its end is no trouble.
  std::atomic<bool> killed{false};
  // Held by a kill and by a restart; no kill once the changes are over.
  std::mutex life;
  bool changes_over = false;

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

  // Keys drawn from small sets, so that the clerks meet each other's.
  std::string student_key() { return "S" + std::to_string(pick(60)); }
  std::string course_key() { return "C" + std::to_string(pick(30)); }
  // A key no other clerk types, after a few taken ones.
  std::string own_key(bool students) {
    return (students ? "s" : "c") + std::to_string(number_) + "_" + std::to_string(++own_);
  }

  std::string student_fields(const std::string& key) {
    return key + "\tn" + std::to_string(pick(100)) + "\tm\t19\tcs\tg" + std::to_string(pick(9)) +
        "\t1" + std::to_string(pick(1000));
  }
  std::string course_fields(const std::string& key) {
    return key + "\tk" + std::to_string(pick(100)) + "\treq\t64\t4\t" + std::to_string(pick(9));
  }
  static std::string typed(const std::string& fields) {
    std::string t = fields;
    for (char& c : t)
      if (c == '\t') c = ' ';
    return t;
  }
  static std::string key_of(const std::string& fields) {
    return fields.substr(0, fields.find('\t'));
  }
  static std::string with_key(const std::string& fields, const std::string& key) {
    return key + fields.substr(fields.find('\t'));
  }

  // Waits for one of the tails; false (with the trouble noted) when the
  // screen did not come.
  bool wait(std::initializer_list<std::string_view> tails) { return index(tails) >= 0; }
  int index(std::initializer_list<std::string_view> tails) {
    int r = p_.wait(tails);
    if (r == -2) {
      troubles_.hung += 1;
      troubles_.last_hang = p_.last_ + p_.seen();
      p_.kill_now();
    } else if (r == -1 && !killed.load()) {
      troubles_.odd_end += 1;
    }
    return r;
  }

  bool at_home() { return wait({expected::answer_prompt}); }

  // The answer to a change's last line has come: it was confirmed or not.
  void settle(bool confirmed) {
    Incarnation& now = incarnations_.back();
    if (confirmed && now.in_flight) now.confirmed.push_back(*now.in_flight);
    now.in_flight.reset();
    if (p_.shows("写入文件失败")) troubles_.write_failed += 1;
    if (p_.shows("其他用户删除")) troubles_.conflicts += 1;
  }
  void send_change(const std::string& line, Change c) {
    incarnations_.back().in_flight = std::move(c);
    p_.send(line);
  }

  // A pause, then the menu it leads to; from a record menu back home.
  bool pause_then_home(bool via_record_menu) {
    p_.send("");
    if (!wait({expected::answer_prompt})) return false;
    if (!via_record_menu) return true;
    p_.send("4");
    return at_home();
  }

  bool enter(bool students) {
    p_.send(students ? "1" : "2");
    if (!wait({expected::answer_prompt})) return false;
    p_.send("1");
    int r = index({students ? expected::student_titles_line : expected::course_titles_line,
                   expected::pause_prompt});
    if (r < 0) return false;
    if (r == 1) return pause_then_home(false);  // the table is full
    std::string key = students ? student_key() : course_key();
    for (int tries = 0;; ++tries) {
      std::string fields = students ? student_fields(key) : course_fields(key);
      send_change(typed(fields),
                  {students ? "student_entered" : "course_entered", key, "", fields});
      r = index({expected::entry_question,
                 students ? expected::student_duplicate_line : expected::course_duplicate_line,
                 expected::pause_prompt});
      if (r < 0) return false;
      settle(r == 0);
      if (r == 0) {
        p_.send("n");
        return at_home();
      }
      if (r == 2) return pause_then_home(false);  // full, or a failed commit
      key = tries < 2 ? (students ? student_key() : course_key()) : own_key(students);
    }
  }

  bool choose() {
    p_.send("3");
    int r = index({expected::student_prompt, expected::pause_prompt});
    if (r < 0) return false;
    if (r == 1) return pause_then_home(false);
    std::string s = student_key(), c = course_key();
    p_.send(s);
    r = index({expected::course_prompt, expected::pause_prompt});
    if (r < 0) return false;
    if (r == 1) return pause_then_home(false);
    send_change(c, {"selection_made", s, c, ""});
    if (!wait({expected::pause_prompt})) return false;
    settle(p_.shows("录入成功!"));
    return pause_then_home(false);
  }

  // Reaches the edit or removal screen's key prompt through the list;
  // 0 there, 1 back home (nothing listed), -1 gone.
  int to_key_prompt(bool students, const char* choice) {
    p_.send(students ? "1" : "2");
    if (!wait({expected::answer_prompt})) return -1;
    p_.send("3");
    int r = index({expected::list_menu, expected::pause_prompt});
    if (r < 0) return -1;
    if (r == 1) return pause_then_home(true) ? 1 : -1;
    p_.send(choice);
    if (!wait({students ? expected::student_key_prompt : expected::course_key_prompt})) return -1;
    return 0;
  }

  bool edit(bool students) {
    int at = to_key_prompt(students, "1");
    if (at != 0) return at == 1;
    std::string old = students ? student_key() : course_key();
    p_.send(old);
    int r = index({expected::before_change, expected::pause_prompt});
    if (r < 0) return false;
    if (r == 1) return pause_then_home(true);  // no such key
    std::string key = pick(2) ? old : (students ? student_key() : course_key());
    std::string fields = students ? student_fields(key) : course_fields(key);
    const char* kind = students ? "student_replaced" : "course_replaced";
    send_change(typed(fields), {kind, old, "", fields});
    for (int tries = 0;; ++tries) {
      r = index({students ? expected::student_key_in_use : expected::course_key_in_use,
                 expected::pause_prompt});
      if (r < 0) return false;
      if (r == 1) break;
      key = tries < 2 ? (students ? student_key() : course_key()) : own_key(students);
      fields = with_key(fields, key);
      send_change(key, {kind, old, "", fields});
    }
    settle(p_.shows(expected::done));
    return pause_then_home(true);
  }

  bool remove(bool students) {
    int at = to_key_prompt(students, "2");
    if (at != 0) return at == 1;
    std::string key = students ? student_key() : course_key();
    send_change(key, {students ? "student_removed" : "course_removed", key, "", ""});
    if (!wait({expected::pause_prompt})) return false;
    settle(p_.shows(expected::done));
    return pause_then_home(true);
  }

  // A lookup by key, a list, or the statistics: no change.
  bool browse() {
    switch (pick(3)) {
      case 0: {
        bool students = pick(2) == 0;
        p_.send(students ? "1" : "2");
        if (!wait({expected::answer_prompt})) return false;
        p_.send("2");
        if (!wait({"\n请选择："})) return false;
        p_.send("1");
        if (!wait({students ? expected::student_id_lookup_prompt
                            : expected::course_id_lookup_prompt}))
          return false;
        p_.send(students ? student_key() : course_key());
        if (!wait({expected::pause_prompt})) return false;
        return pause_then_home(true);
      }
      case 1: {
        bool students = pick(2) == 0;
        p_.send(students ? "1" : "2");
        if (!wait({expected::answer_prompt})) return false;
        p_.send("3");
        int r = index({expected::list_menu, expected::pause_prompt});
        if (r < 0) return false;
        if (r == 1) return pause_then_home(true);
        p_.send("3");
        if (!wait({expected::answer_prompt})) return false;
        p_.send("4");
        return at_home();
      }
      default:
        p_.send("4");
        if (!wait({expected::pause_prompt})) return false;
        return pause_then_home(false);
    }
  }

  int number_;
  std::mt19937 random_;
  std::vector<std::string> args_;
  Program p_;
  std::vector<Incarnation> incarnations_;
  Troubles troubles_;
  int own_ = 0;
};

}  // namespace load_tests
