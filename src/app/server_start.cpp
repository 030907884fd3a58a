#include "app/server_start.h"

#include "app/database_start.h"
#include "records/tables.h"
#include "resume/load.h"

namespace app {

ServerStart start_server_run(const command_line::Request& request, records::Tables* into) {
  store::ServerDatabase::Opening opened =
      store::ServerDatabase::open(*request.database, {request.capacity, request.width});
  if (!opened.database) {
    tell_refusal(opened.refusal);
    return {};
  }
  if (!into) return {std::move(opened.database), {}};
  // Into the run's own tables, which the store keeps from now on.
  records::Tables& tables = *into;
  if (std::optional<std::string> fault = opened.database->load(tables)) {
    tell_refusal(*fault);
    return {};
  }
  ServerStart start{std::move(opened.database), {}};
  start.opening = resume::loaded_summary(
      {tables.stu.size(), tables.cou.size(), static_cast<int>(tables.sel.size())});
  return start;
}

}  // namespace app
