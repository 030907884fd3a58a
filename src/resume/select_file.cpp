#include "resume/select_file.h"

#include "records/tables.h"
#include "records/text_field.h"
#include "resume/file_format.h"

namespace resume {

std::string select_file_content() {
  std::string out = select_header() + std::string(line_end);
  for (int a = 0; a <= records::x; ++a) {
    const records::select& chosen = records::sel[a];
    out += records::text_of(records::stu[chosen.s].stu_ID);
    out += cell_separator;
    out += records::text_of(records::cou[chosen.c].course_ID);
    out += line_end;
  }
  return out;
}

}  // namespace resume
