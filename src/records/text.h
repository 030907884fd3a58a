// The bytes of one text field of a record, in sixteen bytes: up to fifteen
// within itself, more on the heap. A large table holds seven of these per
// student, so the field's size is most of the table's memory, and memory
// first touched is dear; the default widths never need the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace records {

class Text {
 public:
  Text() { inline_size() = 0; }
  Text(std::string_view text) { take(text); }               // NOLINT: a field is set from any text
  Text(const char* text) : Text(std::string_view(text)) {}  // NOLINT
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT
  Text(const Text& other) { take(other.view()); }
  Text(Text&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.inline_size() = 0;
  }
  ~Text() { release(); }

  Text& operator=(const Text& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.inline_size() = 0;
    }
    return *this;
  }
  Text& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  Text& operator=(const char* text) { return *this = std::string_view(text); }
  Text& operator=(const std::string& text) { return *this = std::string_view(text); }

  std::string_view view() const {
    return on_heap() ? std::string_view(heap_data(), heap_size())
                     : std::string_view(bytes_, inline_bytes());
  }
  operator std::string_view() const { return view(); }  // NOLINT: read as text anywhere
  std::size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

  // The most bytes copy_to writes for a text of this size.
  static std::size_t copied_bytes(std::size_t size) {
    return size < sizeof bytes_ ? sizeof bytes_ : size;
  }

  // Writes the text at `out`, which has room for copied_bytes(size()), and
  // gives its size. A short text moves as its sixteen bytes in one go, and
  // the bytes past its size are left for what comes next to overwrite: a
  // screen of many texts copies them without a call per text.
  std::size_t copy_to(char* out) const {
    if (on_heap()) {
      std::memcpy(out, heap_data(), heap_size());
      return heap_size();
    }
    std::memcpy(out, bytes_, sizeof bytes_);
    return inline_bytes();
  }

 private:
  // Byte 15 holds the size of a text within the first fifteen bytes, or
  // `heap_mark`; a text on the heap keeps its pointer in bytes 0-7 and
  // its size in bytes 8-11.
  static constexpr std::size_t last = 15;
  static constexpr std::size_t most_inline = last;
  static constexpr char heap_mark = static_cast<char>(0x80);

  char& inline_size() { return bytes_[last]; }
  // Never more than fifteen, as the compiler too can see.
  std::size_t inline_bytes() const {
    return static_cast<unsigned char>(bytes_[last]) & most_inline;
  }
  bool on_heap() const { return bytes_[last] == heap_mark; }
  char* heap_data() const {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  std::size_t heap_size() const {
    std::uint32_t n;
    std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
    return n;
  }

  // Holds `text`, the field being empty of any earlier text.
  void take(std::string_view text) {
    if (text.size() <= most_inline) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
      inline_size() = static_cast<char>(text.size());
      return;
    }
    // A field holds at most the widest width; its size is kept in 32 bits.
    const auto n = static_cast<std::uint32_t>(text.size());
    char* p = new char[n];
    std::memcpy(p, text.data(), n);
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + sizeof p, &n, sizeof n);
    inline_size() = heap_mark;
  }

  // Holds `text` in place of what it held; `text` may lie within it.
  void assign(std::string_view text) {
    if (!on_heap() && text.size() <= most_inline) {
      std::memmove(bytes_, text.data(), text.size());
      inline_size() = static_cast<char>(text.size());
      return;
    }
    Text fresh(text);
    *this = std::move(fresh);
  }

  void release() {
    if (on_heap()) delete[] heap_data();
    inline_size() = 0;
  }

  alignas(8) char bytes_[16];
};

static_assert(sizeof(Text) == 16);

}  // namespace records
