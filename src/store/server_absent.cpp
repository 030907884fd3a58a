// The server store of the Windows program, which is built without libpq:
// every server's URI is refused at the start, so no run ever reaches the
// other members.
#include "store/server_database.h"
#include "store/server_uri.h"

namespace store {

struct ServerDatabase::Connection {};

ServerDatabase::ServerDatabase() : c_(std::make_unique<Connection>()) {}
ServerDatabase::~ServerDatabase() = default;

ServerDatabase::Opening ServerDatabase::open(const std::string&, const RequestedLimits&) {
  return {nullptr, no_server_support()};
}

std::optional<std::string> ServerDatabase::load(records::Tables&) { return std::string(); }
bool ServerDatabase::holds_records() { return true; }
std::vector<std::string> ServerDatabase::look() { return {}; }
ChangeOutcome ServerDatabase::add(const records::student_info&) { return ChangeOutcome::failed; }
ChangeOutcome ServerDatabase::add(const records::course_info&) { return ChangeOutcome::failed; }
ChangeOutcome ServerDatabase::replace(std::string_view, const records::student_info&) {
  return ChangeOutcome::failed;
}
ChangeOutcome ServerDatabase::replace(std::string_view, const records::course_info&) {
  return ChangeOutcome::failed;
}
ChangeOutcome ServerDatabase::remove_student(std::string_view) { return ChangeOutcome::failed; }
ChangeOutcome ServerDatabase::remove_course(std::string_view) { return ChangeOutcome::failed; }
ChangeOutcome ServerDatabase::add_selection(std::string_view, std::string_view) {
  return ChangeOutcome::failed;
}
ChangeOutcome ServerDatabase::import(const records::Tables&,
                                     const std::function<void(std::int64_t, std::int64_t)>&) {
  return ChangeOutcome::failed;
}

}  // namespace store
