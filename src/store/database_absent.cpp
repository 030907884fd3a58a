// The database store of a program built without SQLite (a Windows build
// whose set-up could not fetch the amalgamation): every database is
// refused at the start, so no run ever reaches the other members.
#include "store/database.h"

namespace store {

struct Database::Connection {};

Database::Database() : c_(std::make_unique<Connection>()) {}
Database::~Database() = default;

Database::Opening Database::open(const std::string&, const RequestedLimits&) {
  return {nullptr, "此版本的 course-select 构建时未带 SQLite，不能使用 --database。"};
}

std::optional<std::string> Database::load(records::Tables&, StudentRoom) { return std::string(); }
bool Database::holds_records() { return true; }
ChangeOutcome Database::add(const records::student_info&) { return ChangeOutcome::failed; }
ChangeOutcome Database::add(const records::course_info&) { return ChangeOutcome::failed; }
ChangeOutcome Database::replace(std::string_view, const records::student_info&) {
  return ChangeOutcome::failed;
}
ChangeOutcome Database::replace(std::string_view, const records::course_info&) {
  return ChangeOutcome::failed;
}
ChangeOutcome Database::remove_student(std::string_view) { return ChangeOutcome::failed; }
ChangeOutcome Database::remove_course(std::string_view) { return ChangeOutcome::failed; }
ChangeOutcome Database::add_selection(std::string_view, std::string_view) {
  return ChangeOutcome::failed;
}
ChangeOutcome Database::import(const records::Tables&,
                               const std::function<void(std::int64_t, std::int64_t)>&) {
  return ChangeOutcome::failed;
}
std::vector<std::string> Database::look() { return {}; }
std::string Database::last_error() const { return {}; }

}  // namespace store
