#include "resume/select_file.h"

#include "records/tables.h"
#include "records/text_field.h"
#include "resume/file_format.h"

namespace resume {

namespace {

void add_line(std::string& out, int a) {
  const records::select& chosen = records::sel[a];
  out += records::text_of(records::stu[chosen.s].stu_ID);
  out += cell_separator;
  out += records::text_of(records::cou[chosen.c].course_ID);
  out += line_end;
}

}  // namespace

std::string select_file_content() {
  std::string out = select_header() + std::string(line_end);
  for (int a = 0; a <= records::x; ++a) add_line(out, a);
  return out;
}

std::string select_line(int a) {
  std::string out;
  add_line(out, a);
  return out;
}

}  // namespace resume
