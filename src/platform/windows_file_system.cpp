// The export files on Windows: file handles, and the steps of a
// replacement by MoveFileExW.
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace files {

namespace {

// The names are GBK, as every literal of the program.
constexpr UINT gbk_code_page = 936;

std::wstring wide_name(const char* name) {
  int n = MultiByteToWideChar(gbk_code_page, 0, name, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(gbk_code_page, 0, name, -1, wide.data(), n);
  wide.resize(static_cast<std::size_t>(n - 1));  // without the terminator
  return wide;
}

// A handle closed when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (is_open()) CloseHandle(h_);
  }
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }

  bool is_open() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

  Written close() {
    HANDLE h = release();
    return h != INVALID_HANDLE_VALUE && CloseHandle(h) ? Written::written : Written::write_failed;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;  // the open handle, or INVALID_HANDLE_VALUE
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE;

Handle create_file(const std::wstring& path, DWORD access, DWORD disposition) {
  return Handle(CreateFileW(path.c_str(), access, share_all, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A pipe at an export path could hold the program up: it counts as a file
// that cannot be opened.
bool is_pipe(const Handle& h) { return GetFileType(h.get()) == FILE_TYPE_PIPE; }

bool is_device(const Handle& h) { return GetFileType(h.get()) == FILE_TYPE_CHAR; }

Written write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0)
      return Written::write_failed;
    bytes.remove_prefix(written);
  }
  return Written::written;
}

// The file the handle has open, after every link: the file a rewrite must
// replace. The given path where the system cannot tell.
std::wstring final_path(const Handle& h, const std::wstring& path) {
  DWORD n = GetFinalPathNameByHandleW(h.get(), nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return path;
  std::wstring final(n, L'\0');
  DWORD got = GetFinalPathNameByHandleW(h.get(), final.data(), n, FILE_NAME_NORMALIZED);
  if (got == 0 || got >= n) return path;
  final.resize(got);
  return final;
}

// Writes the content through an open export file, from its start.
Saved write_through(Handle& h, std::string_view content) {
  if (!is_device(h) && !SetEndOfFile(h.get())) return Saved::write_failed;
  if (write_all(h.get(), content) != Written::written) return Saved::write_failed;
  return h.close() == Written::written ? Saved::saved : Saved::write_failed;
}

Handle create_new(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whether the file at path is there itself rather than reached through a
// link: the file it opens as stands in the folder it is named in. Every
// save leaves its hidden file as a plain file, so that is what a killed
// save left; a link put there by someone else is never removed, since
// removing a link can remove the file it leads to (Wine does that).
bool stands_where_named(const std::wstring& path) {
  Handle file = create_file(path, 0, OPEN_EXISTING);
  if (!file.is_open()) return false;
  std::size_t slash = path.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  Handle dir(CreateFileW(folder.c_str(), 0, share_all | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir.is_open()) return false;
  std::wstring where = final_path(file, L"");
  std::wstring dir_path = final_path(dir, L"");
  if (where.empty() || dir_path.empty()) return false;
  if (dir_path.back() != L'\\') dir_path += L'\\';
  std::wstring expected = dir_path + name;
  return CompareStringOrdinal(where.c_str(), static_cast<int>(where.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The narrow GBK name of a wide path, for a path that only the system
// could tell (where a link leads).
std::string narrow_name(const std::wstring& wide) {
  int n = WideCharToMultiByte(gbk_code_page, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(gbk_code_page, 0, wide.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(n - 1));
  return narrow;
}

// The length of a file on the disk, or -1 for anything else.
LONGLONG disk_length(HANDLE h) {
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) return -1;
  return size.QuadPart;
}

}  // namespace

AppendFile::~AppendFile() { (void)close(); }

Opened AppendFile::open(const char* name, Access access) {
  (void)close();
  DWORD rights = GENERIC_WRITE | (access == Access::read_and_append ? GENERIC_READ : 0);
  Handle h = create_file(wide_name(name), rights, OPEN_ALWAYS);
  if (!h.is_open() || is_pipe(h)) return Opened::cannot_open;
  handle_ = reinterpret_cast<std::intptr_t>(h.release());
  return Opened::opened;
}

Content AppendFile::content() {
  char byte;
  DWORD n = 0;
  bool read = ReadFile(reinterpret_cast<HANDLE>(handle_), &byte, 1, &n, nullptr);
  return read && n == 1 ? Content::not_empty : Content::empty;
}

LastLine AppendFile::last_line() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  LONGLONG length = disk_length(h);
  if (length <= 0) return LastLine::none;
  LARGE_INTEGER at{};
  at.QuadPart = length - 1;
  char byte = 0;
  DWORD n = 0;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, &byte, 1, &n, nullptr) ||
      n != 1)
    return LastLine::none;
  return byte == '\n' ? LastLine::ended : LastLine::unended;
}

Written AppendFile::append(std::string_view bytes) {
  if (!is_open()) return Written::write_failed;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Every write goes to the end, wherever the read left the position.
  LONGLONG before = disk_length(h);
  LARGE_INTEGER none{};
  if (before >= 0 && !SetFilePointerEx(h, none, nullptr, FILE_END)) return Written::write_failed;
  if (write_all(h, bytes) == Written::written) return Written::written;
  if (before >= 0) {
    LARGE_INTEGER back{};
    back.QuadPart = before;
    if (SetFilePointerEx(h, back, nullptr, FILE_BEGIN)) (void)SetEndOfFile(h);
  }
  return Written::write_failed;
}

Written AppendFile::sync() {
  if (!is_open()) return Written::write_failed;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) ? Written::written
                                                             : Written::write_failed;
}

Written AppendFile::close() {
  if (!is_open()) return Written::write_failed;
  return Handle(reinterpret_cast<HANDLE>(std::exchange(handle_, no_handle))).close();
}

std::string saving_path(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + ".saving";
}

Target find_target(const char* name) {
  Target target;
  target.path = name;
  std::wstring path = wide_name(name);
  // A file that is there must take writes before anything is made for it.
  Handle old = create_file(path, GENERIC_WRITE, OPEN_EXISTING);
  if (!old.is_open()) {
    target.found = GetLastError() == ERROR_FILE_NOT_FOUND ? Found::missing : Found::cannot_open;
    return target;
  }
  if (is_pipe(old)) {
    target.found = Found::cannot_open;
    return target;
  }
  if (is_device(old)) {
    target.found = Found::device;
    return target;
  }
  target.found = Found::regular;
  // A link stays; the file it leads to is the one replaced. A final path
  // that GBK cannot name is left for the name itself.
  std::wstring final = final_path(old, path);
  std::string behind = narrow_name(final);
  if (!behind.empty() && wide_name(behind.c_str()) == final) target.path = behind;
  return target;
}

// The new file is only ever created, never opened where it stands; what
// a killed save left there is removed first.
Made write_new_file(const std::string& name, const ContentPieces& content, const Target&) {
  std::wstring path = wide_name(name.c_str());
  Handle h = create_new(path);
  if (!h.is_open() && stands_where_named(path)) {
    DeleteFileW(path.c_str());
    h = create_new(path);
  }
  if (!h.is_open()) return Made::not_made;
  bool whole = true;
  content([&](std::string_view piece) {
    return whole = write_all(h.get(), piece) == Written::written;
  });
  whole = whole && FlushFileBuffers(h.get());
  if (h.close() != Written::written) whole = false;
  if (whole) return Made::made;
  DeleteFileW(path.c_str());
  return Made::write_failed;
}

Moved move_over(const std::string& from, const std::string& to) {
  return MoveFileExW(wide_name(from.c_str()).c_str(), wide_name(to.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
      ? Moved::moved
      : Moved::failed;
}

Removed remove_file(const std::string& name) {
  std::wstring path = wide_name(name.c_str());
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Removed::missing;
  if (!stands_where_named(path)) return Removed::failed;
  return DeleteFileW(path.c_str()) ? Removed::removed : Removed::failed;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the move is on the
// disk: nothing more to flush.
// Windows makes a rename last with the file's own flush: nothing to do.
Flushed flush_directory(const std::string&) { return Flushed::flushed; }

// Windows keeps no search right apart from reading a directory.
Search working_directory_search() { return Search::searchable; }

Saved rewrite_in_place(const std::string& name, std::string_view content) {
  Handle h = create_file(wide_name(name.c_str()), GENERIC_WRITE, OPEN_ALWAYS);
  if (!h.is_open() || is_pipe(h)) return Saved::cannot_open;
  return write_through(h, content);
}

// Windows gives every program its standard handles, and has no signal for
// a file size limit: nothing to prepare.
FileReader::~FileReader() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Read FileReader::open(const char* name, std::size_t max_bytes) {
  std::wstring path = wide_name(name);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return missing ? Read::missing : Read::cannot_read;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Read::not_regular;
  Handle h(CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.is_open()) return Read::cannot_read;
  if (GetFileType(h.get()) != FILE_TYPE_DISK) return Read::not_regular;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size)) return Read::cannot_read;
  if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return Read::too_large;
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(h.release());
  max_bytes_ = max_bytes;
  got_ = 0;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  return Read::read;
}

FileReader::Block FileReader::read_some(std::span<char> into) {
  DWORD n = 0;
  DWORD asked = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into.data(), asked, &n, nullptr))
    return {Read::cannot_read, 0};
  got_ += n;
  if (got_ > max_bytes_) return {Read::too_large, 0};
  return {Read::read, n};
}

void prepare_process() {}

}  // namespace files
