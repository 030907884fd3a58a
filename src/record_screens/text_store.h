// The stores of the text files: the export files of a plain run, and the
// kept files of a resumed run (select.txt, the commit record and the
// files behind the tables). The tables take each change first and the
// files are written after it, so a write that fails leaves the change in
// the tables, shown, for the next save or the run's end to tell of.
#pragma once

#include <memory>

#include "record_screens/kind.h"
#include "store/store.h"

namespace record_screens {

class TextStore : public store::Store {
 public:
  TextStore(const Kind& students, const Kind& courses) : students_(students), courses_(courses) {}

  std::unique_ptr<store::EntryVisit> entry_visit(store::Table t) override;
  store::Told replace(store::Table t, int pos, std::string_view old_key, store::Words words,
                      const store::Apply& apply) override;
  store::Told remove(store::Table t, int pos, std::string_view key,
                     const store::Apply& apply) override;
  store::Told choose(std::string_view student_key, std::string_view course_key,
                     const store::Apply& apply) override;

 private:
  const Kind& kind_of(store::Table t) const {
    return t == store::Table::students ? students_ : courses_;
  }

  const Kind& students_;
  const Kind& courses_;
};

}  // namespace record_screens
