#include "server_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

// One client's connection and the link's own connection to the server.
// The client's bytes are read as the protocol's messages (a start-up
// packet, then a type byte and a length each), so that a COMMIT is seen.
struct ServerLink::Pair {
  int client = -1, server = -1;
  bool started = false;      // the start-up packet has passed
  std::string partial;       // the client's message read in part
  bool commit_sent = false;  // a COMMIT whose answer is to be lost
};

namespace {

sockaddr_un address_of(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return a;
}

std::uint32_t length_at(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + k]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

bool send_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Whether the client's message of `whole` bytes at the front of `m` is a
// COMMIT: a simple query of its own ('Q', its length, "COMMIT" and a NUL),
// or an unnamed statement parsed in a pipeline ('P', its length, the empty
// name, "COMMIT" and a NUL, then no parameter types). The server answers a
// pipeline only at its end, so an answer after it is the COMMIT's too.
bool is_commit(const std::string& m, std::size_t whole) {
  if (m[0] == 'Q') return m.compare(5, whole - 5, std::string("COMMIT", 7)) == 0;
  if (m[0] == 'P') return m.compare(5, whole - 5, std::string("\0COMMIT\0\0\0", 10)) == 0;
  return false;
}

}  // namespace

ServerLink::ServerLink(std::string server_socket) : server_socket_(std::move(server_socket)) {
  std::string pattern = (fs::temp_directory_path() / "course-select-link.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::string name = fs::path(server_socket_).filename().string();
  sockaddr_un a = address_of(dir_ + "/" + name);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener_, 64) != 0 || pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("the link cannot listen");
  thread_ = std::thread([this] { serve(); });
}

ServerLink::~ServerLink() {
  char b = 0;
  if (write(wake_[1], &b, 1) != 1) {}
  thread_.join();
  for (Pair* p : pairs_) {
    close(p->client);
    close(p->server);
    delete p;
  }
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void ServerLink::accept_one() {
  int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  if (refusing_) {
    close(client);
    return;
  }
  int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a = address_of(server_socket_);
  if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(client);
    if (server >= 0) close(server);
    return;
  }
  Pair* p = new Pair;
  p->client = client;
  p->server = server;
  pairs_.push_back(p);
}

void ServerLink::watch_client_bytes(Pair& p, const char* data, std::size_t n) {
  p.partial.append(data, n);
  for (;;) {
    if (!p.started) {
      if (p.partial.size() < 4 || p.partial.size() < length_at(p.partial, 0)) return;
      p.partial.erase(0, length_at(p.partial, 0));
      p.started = true;
      continue;
    }
    if (p.partial.size() < 5 || p.partial.size() < 1 + length_at(p.partial, 1)) return;
    std::size_t whole = 1 + length_at(p.partial, 1);
    if (is_commit(p.partial, whole) && lose_commit_answer_.exchange(false)) p.commit_sent = true;
    p.partial.erase(0, whole);
  }
}

bool ServerLink::pass(Pair& p, bool from_client) {
  char buffer[65536];
  ssize_t n = recv(from_client ? p.client : p.server, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  if (from_client) {
    from_clients_ += static_cast<std::size_t>(n);
    watch_client_bytes(p, buffer, static_cast<std::size_t>(n));
    return send_all(p.server, buffer, static_cast<std::size_t>(n));
  }
  if (p.commit_sent) {
    // The server has answered the COMMIT: it is done. The answer is lost.
    lost_ = true;
    return false;
  }
  return send_all(p.client, buffer, static_cast<std::size_t>(n));
}

void ServerLink::serve() {
  for (;;) {
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (Pair* p : pairs_) {
      fds.push_back({p->client, POLLIN, 0});
      fds.push_back({p->server, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) return;
    std::vector<Pair*> kept;
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
      Pair* p = pairs_[k];
      bool alive = true;
      if (fds[2 + 2 * k].revents) alive = pass(*p, true);
      if (alive && fds[3 + 2 * k].revents) alive = pass(*p, false);
      if (alive) {
        kept.push_back(p);
      } else {
        close(p->client);
        close(p->server);
        delete p;
      }
    }
    pairs_ = kept;
    if (fds[1].revents) accept_one();
  }
}

}  // namespace testing_support
