// The export files on Windows: file handles, and a replacement by
// MoveFileExW.
#include "platform/file_system.h"

#include <windows.h>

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

// The hidden file beside `path` that takes its new content. Its fixed name
// lets the next save clear what a killed one left, and no one takes it for
// an export file.
std::wstring saving_path(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  std::size_t base = slash == std::wstring::npos ? 0 : slash + 1;
  return path.substr(0, base) + L"." + path.substr(base) + L".saving";
}

// Writes the content through an open export file, from its start.
Saved write_through(Handle& h, std::string_view content) {
  if (!is_device(h) && !SetEndOfFile(h.get())) return Saved::write_failed;
  if (write_all(h.get(), content) != Written::written) return Saved::write_failed;
  return h.close() == Written::written ? Saved::saved : Saved::write_failed;
}

// The rewrite as it always was: empty the file, then write it. Kept for
// where no hidden file can be made, and for devices.
Saved rewrite_in_place(const std::wstring& path, std::string_view content) {
  Handle h = create_file(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (!h.is_open() || is_pipe(h)) return Saved::cannot_open;
  return write_through(h, content);
}

// What became of writing the hidden file.
enum class Staged {
  ready,        // it holds the whole content, on the disk
  not_made,     // no hidden file could be made there
  write_failed  // the content did not go in whole; the hidden file is gone
};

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

// The hidden file is only ever created, never opened where it stands; what
// a killed save left there is removed first.
Staged stage(const std::wstring& saving, std::string_view content) {
  Handle h = create_new(saving);
  if (!h.is_open() && stands_where_named(saving)) {
    DeleteFileW(saving.c_str());
    h = create_new(saving);
  }
  if (!h.is_open()) return Staged::not_made;
  bool whole = write_all(h.get(), content) == Written::written && FlushFileBuffers(h.get());
  if (h.close() != Written::written) whole = false;
  if (whole) return Staged::ready;
  DeleteFileW(saving.c_str());
  return Staged::write_failed;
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

Written AppendFile::append(std::string_view bytes) {
  if (!is_open()) return Written::write_failed;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Every write goes to the end, wherever the read left the position.
  LARGE_INTEGER none{};
  if (GetFileType(h) == FILE_TYPE_DISK && !SetFilePointerEx(h, none, nullptr, FILE_END))
    return Written::write_failed;
  return write_all(h, bytes);
}

Written AppendFile::close() {
  if (!is_open()) return Written::write_failed;
  return Handle(reinterpret_cast<HANDLE>(std::exchange(handle_, no_handle))).close();
}

Saved replace(const char* name, std::string_view content) {
  std::wstring path = wide_name(name);
  // A file that is there must take writes before anything is made for it.
  Handle old = create_file(path, GENERIC_WRITE, OPEN_EXISTING);
  if (!old.is_open()) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Saved::cannot_open;
  } else if (is_pipe(old)) {
    return Saved::cannot_open;
  } else if (is_device(old)) {
    return write_through(old, content);
  }
  // A link stays; the file it leads to is the one replaced.
  std::wstring target = old.is_open() ? final_path(old, path) : path;
  old = Handle();

  std::wstring saving = saving_path(target);
  switch (stage(saving, content)) {
    case Staged::ready: break;
    case Staged::not_made: return rewrite_in_place(target, content);
    case Staged::write_failed: return Saved::write_failed;
  }
  if (!MoveFileExW(saving.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(saving.c_str());
    return rewrite_in_place(target, content);
  }
  return Saved::saved;
}

// Windows gives every program its standard handles, and has no signal for
// a file size limit: nothing to prepare.
WholeFile read_whole(const char* name, std::size_t max_bytes) {
  std::wstring path = wide_name(name);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? Read::missing : Read::cannot_read, {}};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Read::not_regular, {}};
  Handle h(CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.is_open()) return {Read::cannot_read, {}};
  if (GetFileType(h.get()) != FILE_TYPE_DISK) return {Read::not_regular, {}};
  // One byte more than allowed tells a file that is too large.
  std::string bytes(max_bytes + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    DWORD n = 0;
    if (!ReadFile(h.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr))
      return {Read::cannot_read, {}};
    if (n == 0) break;
    got += n;
  }
  if (got > max_bytes) return {Read::too_large, {}};
  bytes.resize(got);
  return {Read::read, std::move(bytes)};
}

void prepare_process() {}

}  // namespace files
