// What `--database` names when it is a PostgreSQL server: a libpq
// connection URI (postgresql://... or postgres://...). A URI may not hold
// a password, so that none stands on a command line or in a line this
// program prints; libpq's password file, service file or environment
// give it instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace store {

// Whether the value of --database is a server's URI rather than a file.
bool names_server(std::string_view database);

// How long a connection may take to be made, unless the URI says.
inline constexpr int default_connect_timeout_s = 10;

struct ServerUri {
  std::string uri;        // as given
  int connect_timeout_s;  // the URI's connect_timeout, or the default
  bool timeout_given;     // whether the URI set it
};

struct UriReading {
  std::optional<ServerUri> uri;
  std::string refusal;  // the line that refuses it (GBK), when uri is empty
};

// Reads a server's URI by libpq's rules, and refuses one that holds a
// password or that libpq cannot read.
UriReading read_server_uri(const std::string& given);

// Where a connection goes, for a line: "主机 H，端口 P" or
// "套接字目录 D，端口 P".
std::string server_place(std::string_view host, std::string_view port);

// The reason in a libpq connection failure, without its preamble of
// where it tried ("connection to server ... failed: ").
std::string connection_reason(std::string_view message);

// The Windows program has no libpq: the line that refuses a server.
std::string no_server_support();

}  // namespace store
