/*
 * Settles a commit left by an earlier run, and at the end lets unsaved changes show in the exit
 * status. Both functions only report and return; ending the process is left to the caller.
 */
#include "app/pending_saves.h"

#include <array>
#include <string_view>

#include "courses/course_screens.h"
#include "platform/plain_text.h"
#include "record_screens/kind.h"
#include "resume/file_format.h"
#include "resume/kept_files.h"
#include "saving/commit.h"
#include "students/student_screens.h"

namespace app {

namespace {

constexpr std::string_view settle_failed =
    "course-select: "
    "上次运行留下的保存无法完成（.course-select.commit），请确认本目录可以写入后再启动。\n";
constexpr std::string_view changes_not_saved = "course-select: 有修改未能保存到文件中。\n";

}  // namespace

Settling settle_left_saves() {
  // All three files are named whatever the mode of this run, since the run that was killed may
  // have been a resumed one.
  const std::array<std::string_view, 3> names = {
      students::kind().file_name, courses::kind().file_name, resume::select_file_name};
  if (saving::settle(names) != saving::Settled::failed) return Settling::settled;
  (void)console::write_text(console::Stream::err, settle_failed);
  return Settling::refused;
}

int status_after_saves(int status) {
  // A status that is already an error passes through the code below unchanged: 130 stays 130,
  // while 0 becomes 1.
  if (!resume::selections_kept() || !resume::changes_unsaved()) return status;
  (void)console::write_text(console::Stream::err, changes_not_saved);
  return status == 0 ? 1 : status;
}

}  // namespace app
