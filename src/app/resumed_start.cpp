#include "app/resumed_start.h"

#include <variant>

#include "platform/plain_text.h"
#include "resume/kept_files.h"
#include "resume/read_files.h"

namespace app {

ResumedStart start_resumed_run(const records::Limits& limits) {
  resume::LoadOutcome outcome = resume::load_saved_files(limits);
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    console::write_text(console::Stream::err,
                        "course-select: " + resume::refusal_text(*refused) + "\n");
    return {ResumedStart::Status::refused, {}};
  }
  resume::keep_selections();
  return {ResumedStart::Status::loaded, resume::loaded_summary(std::get<resume::Loaded>(outcome))};
}

}  // namespace app
