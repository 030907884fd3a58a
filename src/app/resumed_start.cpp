/*
 * Starts a resumed run in a fixed order: load the files, turn on the keeping of selections, then
 * note which files were accepted only by forgiveness. A refusal returns before the last two steps,
 * so nothing is kept or noted for files that did not load.
 */
#include "app/resumed_start.h"

#include <utility>
#include <variant>

#include "courses/course_screens.h"
#include "platform/plain_text.h"
#include "record_screens/export_file.h"
#include "resume/file_format.h"
#include "resume/kept_files.h"
#include "resume/read_files.h"
#include "resume/select_file.h"
#include "students/student_screens.h"

namespace app {

namespace {

// A file that loaded only by forgiveness is behind the tables in form:
// the first save of a change, or an append, rewrites it whole first.
void note_forgiven_files(const resume::FileForms& forms) {
  using resume::Form;
  // The content noted is exported from the tables, not copied from the file, so the tables must be
  // loaded before this runs.
  for (auto [k, form] :
       {std::pair{&students::kind(), forms.students}, std::pair{&courses::kind(), forms.courses}}) {
    if (form == Form::forgiven)
      resume::note_behind(k->file_name, record_screens::export_content(*k), resume::Lag::forgiven);
  }
  // Selections have no kind to pair with, so their name and content are given directly.
  if (forms.selections == Form::forgiven)
    resume::note_behind(resume::select_file_name, resume::select_file_content(),
                        resume::Lag::forgiven);
}

}  // namespace

ResumedStart start_resumed_run(const records::Limits& limits) {
  resume::LoadOutcome outcome = resume::load_saved_files(limits);
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    console::write_text(console::Stream::err,
                        "course-select: " + resume::refusal_text(*refused) + "\n");
    return {ResumedStart::Status::refused, {}};
  }
  const resume::Loaded& loaded = std::get<resume::Loaded>(outcome);
  resume::keep_selections();
  note_forgiven_files(loaded.forms);
  return {ResumedStart::Status::loaded, resume::loaded_summary(loaded)};
}

}  // namespace app
