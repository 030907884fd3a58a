#include "app/database_start.h"

#include <utility>

#include "platform/plain_text.h"
#include "records/tables.h"
#include "resume/load.h"

namespace app {

void tell_refusal(std::string_view line) {
  console::write_text(console::Stream::err, "course-select: " + std::string(line) + "\n");
}

DatabaseStart start_database_run(const command_line::Request& request, records::Tables* into) {
  store::Database::Opening opened =
      store::Database::open(*request.database, {request.capacity, request.width});
  if (!opened.database) {
    tell_refusal(opened.refusal);
    return {DatabaseStart::Status::refused, nullptr, {}};
  }
  DatabaseStart start{DatabaseStart::Status::loaded, std::move(opened.database), {}};
  if (!into) return start;
  // Into the run's own tables, which the store keeps up to date from now on.
  records::Tables& tables = *into;
  if (std::optional<std::string> fault = start.database->load(tables)) {
    tell_refusal(*fault);
    return {DatabaseStart::Status::refused, nullptr, {}};
  }
  // The same line as a resumed run's, so that the screens are the same.
  start.opening = resume::loaded_summary(
      {tables.stu.size(), tables.cou.size(), static_cast<int>(tables.sel.size())});
  return start;
}

}  // namespace app
