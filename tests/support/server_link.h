// A link between the program and the tests' PostgreSQL server: a Unix
// socket of its own that passes every byte on to the server's socket and
// back, unchanged, except where a test asks it to fail as a network does:
// to lose the server's answer to a COMMIT it has carried out, to turn new
// connections away, or to count what the clients send. The server behind
// it is the real one.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ServerLink {
 public:
  // Passes connections on to the socket file `server_socket`.
  explicit ServerLink(std::string server_socket);
  ~ServerLink();
  ServerLink(const ServerLink&) = delete;
  ServerLink& operator=(const ServerLink&) = delete;

  // The directory of the link's socket, which bears the server's port.
  const std::string& socket_dir() const { return dir_; }

  // The next COMMIT a client sends reaches the server, which carries it
  // out; its answer is lost and both ends of that connection are closed.
  void lose_answer_to_next_commit() { lose_commit_answer_ = true; }
  // Whether a COMMIT's answer has been lost since the last call.
  bool lost_an_answer() { return lost_.exchange(false); }
  // While refusing, a new connection is closed as soon as it is made.
  void refuse(bool on) { refusing_ = on; }
  // The bytes every client has sent through the link.
  std::size_t bytes_from_clients() const { return from_clients_; }

 private:
  struct Pair;
  void serve();
  void accept_one();
  // Passes on what one side has sent; false when the pair is done.
  bool pass(Pair& p, bool from_client);
  void watch_client_bytes(Pair& p, const char* data, std::size_t n);

  std::string server_socket_, dir_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<Pair*> pairs_;
  std::atomic<bool> lose_commit_answer_{false}, refusing_{false}, lost_{false};
  std::atomic<std::size_t> from_clients_{0};
  std::thread thread_;
};

}  // namespace testing_support
