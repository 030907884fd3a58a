#include "app/resumed_start.h"

#include <utility>
#include <variant>

#include "platform/file_system.h"
#include "platform/plain_text.h"
#include "record_screens/export_file.h"
#include "records/file_format.h"
#include "resume/kept_files.h"
#include "resume/read_files.h"
#include "resume/select_file.h"

namespace app {

namespace {

bool is_there(const char* name) {
  return files::read_whole(name, 0).outcome != files::Read::missing;
}

// A file that loaded only by forgiveness is behind the tables in form:
// the first save of a change, or an append, rewrites it whole first.
// A file in the program's own form holds what a rewrite would write, but
// for course.txt, whose counts are counted again from select.txt and may
// differ, and a missing file, which lacks even its header.
void note_file_forms(const resume::FileForms& forms) {
  using resume::Form;
  for (auto [f, form] : {std::pair{&records::student_file(), forms.students},
                         std::pair{&records::course_file(), forms.courses}}) {
    if (form == Form::forgiven) {
      const records::RecordFile& file = *f;
      resume::note_behind(
          file.name, resume::Lag::forgiven,
          [&file](const files::PieceSink& put) { record_screens::export_pieces(file, put); });
    } else if (f->name != records::course_file_name && is_there(f->name)) {
      resume::note_in_form(f->name);
    }
  }
  if (forms.selections == Form::forgiven)
    resume::note_behind(records::select_file_name, resume::Lag::forgiven,
                        resume::select_file_pieces);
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
  note_file_forms(loaded.forms);
  return {ResumedStart::Status::loaded, resume::loaded_summary(loaded)};
}

}  // namespace app
