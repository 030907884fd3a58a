#include "app/resumed_start.h"

#include <utility>
#include <variant>

#include "platform/plain_text.h"
#include "resume/read_files.h"

namespace app {

ResumedStart start_resumed_run(const records::Limits& limits, records::Tables& tables) {
  resume::LoadOutcome outcome = resume::load_saved_files(limits);
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    console::write_text(console::Stream::err,
                        "course-select: " + resume::refusal_text(*refused) + "\n");
    return {ResumedStart::Status::refused, {}, {}};
  }
  resume::Loaded& loaded = std::get<resume::Loaded>(outcome);
  tables = std::move(loaded.tables);
  return {ResumedStart::Status::loaded, resume::loaded_summary(loaded), loaded.forms};
}

}  // namespace app
