#include "store/server_uri.h"

#include <cctype>

#ifndef _WIN32
#include "store/libpq.h"
#endif

namespace store {

namespace {

constexpr std::string_view schemes[] = {"postgresql://", "postgres://"};

#ifndef _WIN32

std::string_view after_scheme(std::string_view uri) {
  for (std::string_view s : schemes)
    if (uri.substr(0, s.size()) == s) return uri.substr(s.size());
  return {};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A query parameter's name as libpq reads it: percent-decoded.
std::string decoded(std::string_view s) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '%' && k + 2 < s.size() && hex_digit(s[k + 1]) >= 0 && hex_digit(s[k + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[k + 1]) * 16 + hex_digit(s[k + 2]));
      k += 2;
    } else {
      out += s[k];
    }
  }
  return out;
}

// Whether the URI holds a password, read before libpq reads it, so that
// even a URI libpq refuses is never shown with one: "user:secret@" in
// its authority, or a "password" parameter in its query.
bool holds_password(std::string_view uri) {
  std::string_view rest = after_scheme(uri);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos)
    return true;
  std::size_t q = rest.find('?');
  if (q == std::string_view::npos) return false;
  std::string_view query = rest.substr(q + 1);
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    query.remove_prefix(pair.size() < query.size() ? pair.size() + 1 : pair.size());
    if (decoded(pair.substr(0, pair.find('='))) == "password") return true;
  }
  return false;
}

const std::string password_refusal =
    "数据库的连接 URI 中不能写密码：请把密码放在 libpq 的密码文件（~/.pgpass）、"
    "服务文件（~/.pg_service.conf）或环境变量 PGPASSWORD 中。";

#endif

}  // namespace

bool names_server(std::string_view database) {
  for (std::string_view s : schemes)
    if (database.starts_with(s)) return true;
  return false;
}

std::string server_place(std::string_view host, std::string_view port) {
  std::string p = port.empty() ? "5432" : std::string(port);
  if (!host.empty() && (host.front() == '/' || host.front() == '@'))
    return "套接字目录 " + std::string(host) + "，端口 " + p;
  return "主机 " + std::string(host.empty() ? "localhost" : host) + "，端口 " + p;
}

std::string connection_reason(std::string_view message) {
  std::size_t failed = message.rfind("failed: ");
  if (failed != std::string_view::npos) message.remove_prefix(failed + 8);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
    message.remove_suffix(1);
  return std::string(message);
}

std::string no_server_support() {
  return "此版本的 course-select 不能使用 PostgreSQL 服务器（--database postgresql://…），"
         "只能使用 SQLite 数据库文件。";
}

#ifndef _WIN32

UriReading read_server_uri(const std::string& given) {
  UriReading out;
  if (!load_libpq()) {
    out.refusal = "无法载入 PostgreSQL 的客户端库 libpq（" + libpq_failure() + "）。";
    return out;
  }
  if (holds_password(given)) {
    out.refusal = password_refusal;
    return out;
  }
  char* error = nullptr;
  PQconninfoOption* options = pq().PQconninfoParse(given.c_str(), &error);
  if (!options) {
    std::string why = error ? error : "out of memory";
    pq().PQfreemem(error);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    out.refusal = given + " 不是有效的 PostgreSQL 连接 URI（" + why + "）。";
    return out;
  }
  ServerUri uri{given, default_connect_timeout_s, false};
  bool password = false;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    std::string_view k = o->keyword;
    if (!o->val || !*o->val) continue;
    if (k == "password") password = true;
    if (k == "connect_timeout") {
      uri.timeout_given = true;
      uri.connect_timeout_s = std::atoi(o->val);
    }
  }
  pq().PQconninfoFree(options);
  if (password) {
    out.refusal = password_refusal;
    return out;
  }
  out.uri = uri;
  return out;
}

#else

UriReading read_server_uri(const std::string&) { return {std::nullopt, no_server_support()}; }

#endif

}  // namespace store
