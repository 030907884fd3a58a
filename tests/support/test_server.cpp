#include "test_server.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Runs the command in a child as the given user, its output into `log`;
// whether it exited with 0.
bool run_as(uid_t uid, gid_t gid, const std::vector<std::string>& command, const std::string& log) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      _exit(125);
    // Opened as the user, so that the server may write the same log.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The guard: waits until every writer of the pipe is gone (the test
// process has ended, one way or another), then stops the server at once
// and removes its directory.
[[noreturn]] void guard(int pipe_read, uid_t uid, gid_t gid, const std::string& bin,
                        const std::string& dir) {
  char byte;
  while (read(pipe_read, &byte, 1) != 0) {
    if (errno != EINTR) break;
  }
  run_as(uid, gid, {bin + "/pg_ctl", "-D", dir + "/data", "-s", "-w", "-m", "immediate", "stop"},
         "/dev/null");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  _exit(0);
}

}  // namespace

std::optional<std::string> TestServer::programs() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(e.path() / "bin/initdb")) found.push_back(e.path() / "bin");
  if (found.empty()) return std::nullopt;
  std::sort(found.begin(), found.end());
  return found.back().string();
}

TestServer::~TestServer() {
  if (running_) stop();
  if (guard_pipe_ >= 0) {
    close(guard_pipe_);  // the guard removes the directory
    waitpid(guard_, nullptr, 0);
  }
}

bool TestServer::run_as_owner(const std::vector<std::string>& command) const {
  return run_as(owner_, group_, command, dir_ + "/server.log");
}

std::optional<std::string> TestServer::start() {
  std::optional<std::string> bin = programs();
  if (!bin)
    return "PostgreSQL is not installed (setup/test installs it): no server to test against";
  bin_ = *bin;
  owner_ = geteuid();
  group_ = getegid();
  if (owner_ == 0) {
    const passwd* pw = getpwnam("postgres");
    owner_ = pw ? pw->pw_uid : 65534;
    group_ = pw ? pw->pw_gid : 65534;
  }
  std::string pattern = (fs::temp_directory_path() / "course-select-pg.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "cannot make a directory for the test server";
  dir_ = pattern;
  if (chown(dir_.c_str(), owner_, group_) != 0)
    return "cannot hand " + dir_ + " to the server's user";
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return "no pipe for the server's guard";
  guard_ = fork();
  if (guard_ == 0) {
    close(p[1]);
    guard(p[0], owner_, group_, bin_, dir_);
  }
  close(p[0]);
  guard_pipe_ = p[1];
  if (!run_as_owner({bin_ + "/initdb", "-D", dir_ + "/data", "-U", user, "-A", "trust", "--no-sync",
                     "-E", "UTF8", "--locale=C"}))
    return "initdb failed; see " + dir_ + "/server.log";
  if (!start_server()) return "the test server did not start";
  return std::nullopt;
}

bool TestServer::start_server() {
  // No TCP at all: the socket in the directory only.
  running_ = run_as_owner({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-s",
                           "-w", "-o",
                           "-c listen_addresses='' -k " + dir_ + " -p " + std::to_string(port) +
                               " -c fsync=off -c full_page_writes=off",
                           "start"});
  return running_;
}

bool TestServer::stop(Stop how) {
  bool stopped = run_as_owner({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-s", "-w", "-m",
                               how == Stop::fast ? "fast" : "immediate", "stop"});
  running_ = !stopped;
  return stopped;
}

bool TestServer::start_again() { return start_server(); }

std::string TestServer::uri(const std::string& database, const std::string& more) const {
  return "postgresql:///" + database + "?host=" + dir_ + "&port=" + std::to_string(port) +
      "&user=" + user + (more.empty() ? "" : "&" + more);
}

std::string TestServer::new_database() {
  std::string name = "test_" + std::to_string(++databases_);
  std::string answer = sql("postgres", "CREATE DATABASE " + name);
  EXPECT_EQ(answer.rfind("ERROR", 0), std::string::npos) << answer;
  return name;
}

std::string TestServer::sql(const std::string& database, const std::string& statements) const {
  PGconn* c = PQconnectdb(uri(database).c_str());
  std::string out;
  if (PQstatus(c) != CONNECTION_OK) {
    out = std::string("ERROR: ") + PQerrorMessage(c);
  } else {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, statements.c_str());
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
      out = std::string("ERROR: ") + PQresultErrorMessage(r);
    else if (PQntuples(r) > 0 && PQnfields(r) > 0)
      out = PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(c);
  return out;
}

namespace {

TestServer* the_server = nullptr;
std::string absence = "the test server was not started";

}  // namespace

TestServer& test_server() {
  static TestServer s;
  return s;
}

const std::string& test_server_absence() { return absence; }

void TestServerEnvironment::SetUp() {
  the_server = &test_server();
  if (auto why = the_server->start()) absence = *why;
}

void TestServerEnvironment::TearDown() {
  if (the_server && the_server->running()) the_server->stop();
}

}  // namespace testing_support
