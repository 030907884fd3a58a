#include "store/database_file.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace store {

namespace fs = std::filesystem;

namespace {

constexpr char sqlite_magic[] = "SQLite format 3";  // with its NUL: 16 bytes

// A big-endian number of the header.
std::uint64_t big_endian(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int k = 0; k < n; ++k) v = v << 8 | p[k];
  return v;
}

fs::path directory_of(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

}  // namespace

Found look_at(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec && st.type() != fs::file_type::not_found) return Found::cannot_look;
  switch (st.type()) {
    case fs::file_type::not_found: return Found::missing;
    case fs::file_type::directory: return Found::directory;
    case fs::file_type::regular: break;
    default: return Found::not_a_file;
  }
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return Found::cannot_look;
  return size == 0 ? Found::empty : Found::file;
}

Created create_private(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(directory_of(path), ec)) return Created::failed;
#ifdef _WIN32
  std::ofstream made(path, std::ios::binary);
  return made ? Created::created : Created::failed;
#else
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Created::failed;
  ::close(fd);
  return Created::created;
#endif
}

bool writable_with_journal(const std::string& path) {
#ifdef _WIN32
  std::error_code ec;
  return (fs::status(path, ec).permissions() & fs::perms::owner_write) != fs::perms::none;
#else
  if (::access(path.c_str(), R_OK | W_OK) != 0) return false;
  if (::access(directory_of(path).c_str(), W_OK | X_OK) != 0) return false;
  for (const char* side : {"-wal", "-shm"}) {
    std::string p = path + side;
    if (::access(p.c_str(), F_OK) == 0 && ::access(p.c_str(), R_OK | W_OK) != 0) return false;
  }
  return true;
#endif
}

std::optional<std::string> header_fault(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[100] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return " 不是数据库文件。";
  if (std::memcmp(h, sqlite_magic, sizeof sqlite_magic) != 0) return " 不是数据库文件。";
  // The page size (1 stands for 65536) and the pages the header counts.
  std::uint64_t page = big_endian(h + 16, 2);
  if (page == 1) page = 65536;
  std::uint64_t pages = big_endian(h + 28, 4);
  bool counted = big_endian(h + 24, 4) == big_endian(h + 92, 4);
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  // A journal may hold pages the file does not have yet; without one the
  // file must hold every page its header counts.
  std::uintmax_t journal = fs::file_size(path + "-wal", ec);
  if (ec) journal = 0;
  if (counted && journal == 0 && size < page * pages) return " 不完整（文件被截断）。";
  return std::nullopt;
}

}  // namespace store
