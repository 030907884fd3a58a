#include "store/plain_files_store.h"

#include "saving/whole_file.h"
#include "store/text_file.h"

namespace store {

Told PlainFilesStore::choose(std::string_view, std::string_view, const Apply& apply) {
  apply();
  return {Change::made, console::Flow::go_on};
}

// The table's file alone: select.txt is no file of a plain run.
console::Flow PlainFilesStore::save(const records::RecordFile& f, Rewrites) {
  switch (saving::replace(f.name, pieces_of(f, tables_), saving::InPlace::allowed)) {
    case files::Saved::saved: break;
    case files::Saved::cannot_open: return report_file_failure(open_failed_text);
    case files::Saved::write_failed: return report_file_failure(write_failed_text);
  }
  return console::Flow::go_on;
}

}  // namespace store
