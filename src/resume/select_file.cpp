#include "resume/select_file.h"

#include "records/tables.h"
#include "resume/file_format.h"

namespace resume {

namespace {

void add_line(std::string& out, const records::Tables& t, const records::select& chosen) {
  out += t.stu.key_at(chosen.s);
  out += cell_separator;
  out += t.cou.key_at(chosen.c);
  out += line_end;
}

}  // namespace

std::string select_file_content() {
  const records::Tables& t = records::tables();
  std::string out = select_header() + std::string(line_end);
  // Its length first, so that the content is written once into its room.
  std::size_t length = out.size();
  for (const records::select& chosen : t.sel)
    length += t.stu.key_at(chosen.s).size() + t.cou.key_at(chosen.c).size() + 1 + line_end.size();
  out.reserve(length);
  for (const records::select& chosen : t.sel) add_line(out, t, chosen);
  return out;
}

std::string select_line(int a) {
  const records::Tables& t = records::tables();
  std::string out;
  add_line(out, t, t.sel[static_cast<std::size_t>(a)]);
  return out;
}

}  // namespace resume
