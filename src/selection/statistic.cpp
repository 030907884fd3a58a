// How many students, courses and selections there are, and every selection
// with the number and name of its student and the code and name of its
// course, as they stand at those positions now.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/output.h"
#include "console/screen_ops.h"
#include "records/tables.h"
#include "selection/selection_screens.h"

namespace selection {

namespace {

using console::print;

constexpr std::string_view margin = "\n                     ";  // a line break and 21 spaces

// The fixed text of a selection's block around its number and its four
// values, each piece after a margin: the rule, "第", the number, "条", then
// each value after its title.
constexpr std::string_view before_number =
    "\n                     ================\n                     第";
constexpr std::string_view before_student_id = "条\n                     学生学号：";
constexpr std::string_view before_student_name = "\n                     学生姓名：";
constexpr std::string_view before_course_id = "\n                     课程号：";
constexpr std::string_view before_course_name = "\n                     课程名：";
constexpr std::size_t fixed_bytes = before_number.size() + before_student_id.size() +
    before_student_name.size() + before_course_id.size() + before_course_name.size();

// A block's number in decimal, counted up by one from block to block:
// cheaper than writing each number afresh.
class BlockNumber {
 public:
  static constexpr std::size_t copied_bytes = 16;  // what copy_to writes

  void next() {
    for (std::size_t k = size_; k-- > 0;) {
      if (digits_[k] != '9') {
        ++digits_[k];
        return;
      }
      digits_[k] = '0';
    }
    // All nines became zeros: one digit more in front.
    std::memmove(digits_ + 1, digits_, size_);
    digits_[0] = '1';
    ++size_;
  }
  std::string_view view() const { return {digits_, size_}; }

  // Writes the digits at `out`, which has room for copied_bytes, and gives
  // how many there are.
  std::size_t copy_to(char* out) const {
    std::memcpy(out, digits_, copied_bytes);
    return size_;
  }

 private:
  char digits_[copied_bytes] = {'1'};  // an int has at most ten digits
  std::size_t size_ = 1;
};

// The blocks, put together in a buffer of their own that is printed when
// the next block might not fit in it: every piece of a block is copied
// straight into place, without a call per piece.
class Blocks {
 public:
  Blocks() : bytes_(std::make_unique_for_overwrite<char[]>(capacity)) {}
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;

  void add(const BlockNumber& number, const records::student_info& st,
           const records::course_info& co) {
    const std::size_t most = fixed_bytes + BlockNumber::copied_bytes + copied(st.stu_ID) +
        copied(st.stu_name) + copied(co.course_ID) + copied(co.course_name);
    if (most > capacity - size_) print();
    if (most > capacity) return print_in_pieces(number, st, co);
    char* out = bytes_.get() + size_;
    out = put(out, before_number);
    out += number.copy_to(out);
    out = put(out, before_student_id);
    out += st.stu_ID.copy_to(out);
    out = put(out, before_student_name);
    out += st.stu_name.copy_to(out);
    out = put(out, before_course_id);
    out += co.course_ID.copy_to(out);
    out = put(out, before_course_name);
    out += co.course_name.copy_to(out);
    size_ = static_cast<std::size_t>(out - bytes_.get());
  }

  // Prints what was put together, and starts afresh.
  void print() {
    console::print({bytes_.get(), size_});
    size_ = 0;
  }

 private:
  static constexpr std::size_t capacity = 128 * 1024;

  static std::size_t copied(const records::Text& t) {
    return records::Text::copied_bytes(t.size());
  }
  static char* put(char* out, std::string_view piece) {
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
  }

  // A block larger than the buffer, had a value ever been that long.
  static void print_in_pieces(const BlockNumber& number, const records::student_info& st,
                              const records::course_info& co) {
    for (std::string_view piece :
         {before_number, number.view(), before_student_id, st.stu_ID.view(), before_student_name,
          st.stu_name.view(), before_course_id, co.course_ID.view(), before_course_name,
          co.course_name.view()})
      console::print(piece);
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;  // bytes of it in use
};

void print_blocks(const records::Tables& t) {
  Blocks blocks;
  BlockNumber number;
  for (const records::select& s : t.sel) {
    blocks.add(number, t.stu[s.s], t.cou[s.c]);
    number.next();
  }
  blocks.print();
}

}  // namespace

screens::Screen statistic(const records::Tables& t) {
  const int x = t.x();
  console::print_banner();
  print("\n");
  print(margin);
  print("共有学生信息：");
  console::print_number(t.i() + 1);
  print(" 条");
  print(margin);
  print("共有课程信息：");
  console::print_number(t.j() + 1);
  print(" 条");
  if (x == -1) {
    print("\n                       选课记录：0 条");
    print("\n");
    print(margin);
  } else {
    print("\n\n                        选课记录 ");
    console::print_number(x + 1);
    print(" 条：");
    print_blocks(t);
    print("\n\n            ");
  }
  if (console::pause_screen() == console::Flow::input_ended) return screens::Screen::end_of_run;
  console::clear_screen();
  return screens::Screen::home;
}

}  // namespace selection
