#include "record_screens/text_store.h"

#include "record_screens/entry_file.h"
#include "record_screens/export_file.h"
#include "records/tables.h"

namespace record_screens {

namespace {

using store::Change;
using store::Told;

// An entry visit appends each record's line to the table's file as it
// is accepted, and rewrites the file at the end when it must.
class TextEntry : public store::EntryVisit {
 public:
  explicit TextEntry(const records::RecordFile& f) : f_(f), file_(f) {}

  Began begin() override {
    switch (file_.begin()) {
      case EntryFile::Began::open: return Began::open;
      case EntryFile::Began::cannot_open: return Began::cannot_open;
      case EntryFile::Began::input_ended: break;
    }
    return Began::input_ended;
  }

  Told add(store::Words, const store::Apply& apply) override {
    apply();
    return {Change::made, file_.append(f_.records(records::tables()) - 1)};
  }

  void reopen() override { file_.reopen(); }
  console::Flow close() override { return file_.close(); }
  void abandon() override { file_.abandon(); }
  console::Flow end_visit() override { return file_.end_visit(); }

 private:
  const records::RecordFile& f_;
  EntryFile file_;
};

}  // namespace

std::unique_ptr<store::EntryVisit> TextStore::entry_visit(store::Table t) {
  return std::make_unique<TextEntry>(file_of(t));
}

// An edit or a removal may change a key that selections name.
Told TextStore::replace(store::Table t, int, std::string_view, store::Words,
                        const store::Apply& apply) {
  apply();
  return {Change::made, save_change(file_of(t), Rewrites::with_selections)};
}

Told TextStore::remove(store::Table t, int, std::string_view, const store::Apply& apply) {
  apply();
  return {Change::made, save_change(file_of(t), Rewrites::with_selections)};
}

Told TextStore::choose(std::string_view, std::string_view, const store::Apply& apply) {
  apply();
  return {Change::made, save_new_selection()};
}

}  // namespace record_screens
