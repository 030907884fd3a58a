// The texts the pseudo-terminal tests look for, as a terminal of the given
// locale is sent them, and what a full-screen run sends at its end.
#pragma once

#include <string>
#include <string_view>

#include "console/screen_ops.h"
#include "platform/posix_terminal.h"
#include "pty_program.h"

namespace pty_testing {

// A terminal keeps the shell's screen: it clears only the window, and at
// the end gives the shell's screen back and says goodbye there once more.
inline const std::string window_clear{console::window_clear};
inline const std::string reset{console::reset_colours};
inline const std::string enter_screen{console::enter_alternate_screen};
inline const std::string leave_screen{console::leave_alternate_screen};
inline const std::string farewell = "BYE!" + reset + leave_screen + "BYE!\n";

struct Texts {
  explicit Texts(bool in_utf8) : utf8(in_utf8) {
    home = shown("请选择你要进行的操作：");
    prompt = shown("\n                        请输入：");
    stats = shown("共有学生信息：0 条");
    pause = shown(console::pause_prompt);
    student_title = shown("请选择你要对学生记录进行的操作：");
    entry_question = shown("录入成功，继续录入输入y，返回上一级请按任意键：");
  }
  std::string shown(std::string_view gbk) const {
    return utf8 ? gbk_to_utf8(gbk) : std::string(gbk);
  }
  bool utf8;
  std::string home, prompt, stats, pause, student_title, entry_question;
};

// A start in the UTF-8 or the C locale.
inline Start in_locale(bool utf8) {
  Start start;
  start.locale = utf8 ? "C.UTF-8" : "C";
  return start;
}

}  // namespace pty_testing
