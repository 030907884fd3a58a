// The stores of the text files: the export files of a plain run, and the
// kept files of a resumed run (select.txt, the commit record and the
// files behind the tables). The tables take each change first and the
// files are written after it, so a write that fails leaves the change in
// the tables, shown, for the next save or the run's end to tell of.
#pragma once

#include <memory>

#include "records/file_format.h"
#include "store/store.h"

namespace record_screens {

class TextStore : public store::Store {
 public:
  std::unique_ptr<store::EntryVisit> entry_visit(store::Table t) override;
  store::Told replace(store::Table t, int pos, std::string_view old_key, store::Words words,
                      const store::Apply& apply) override;
  store::Told remove(store::Table t, int pos, std::string_view key,
                     const store::Apply& apply) override;
  store::Told choose(std::string_view student_key, std::string_view course_key,
                     const store::Apply& apply) override;

 private:
  static const records::RecordFile& file_of(store::Table t) {
    return t == store::Table::students ? records::student_file() : records::course_file();
  }
};

}  // namespace record_screens
