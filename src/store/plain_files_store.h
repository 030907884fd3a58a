// The store of a run without options: the export files student.txt and
// course.txt, each rewritten whole after a change to its table, all or
// nothing. Its files are never loaded again, so it keeps no select.txt,
// no commit record and no list of files behind; a choice writes nothing.
#pragma once

#include "store/text_store.h"

namespace store {

class PlainFilesStore : public TextStore {
 public:
  explicit PlainFilesStore(records::Tables& tables) : TextStore(tables) {}

  TypedValues typed_values() const override { return TypedValues::fitting; }
  Told choose(std::string_view student_key, std::string_view course_key,
              const Apply& apply) override;

  [[nodiscard]] console::Flow save(const records::RecordFile& f, Rewrites rewrites) override;
  bool behind(const records::RecordFile&) const override { return false; }
  void holds_header_alone(const records::RecordFile&) override {}
  // Only a file the entry could open takes lines; the rewrite at the end
  // saves the rest.
  Append append_of(const records::RecordFile&, bool file_open) override {
    return file_open ? Append::to_file : Append::left_out;
  }
  void append_failed(const records::RecordFile&) override {}
  // The file rewritten whole from the table, as at every entry's end.
  [[nodiscard]] console::Flow end_entry(const records::RecordFile& f) override {
    return save(f, Rewrites::table_file);
  }
};

}  // namespace store
