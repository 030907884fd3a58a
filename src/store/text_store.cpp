#include "store/text_store.h"

#include "store/entry_file.h"

namespace store {

namespace {

// An entry visit appends each record's line to the table's file as it
// is accepted, and ends as its store ends an entry.
class TextEntry : public EntryVisit {
 public:
  TextEntry(TextStore& files, const records::RecordFile& f)
      : f_(f), tables_(files.tables()), file_(files, f) {}

  Began begin() override {
    switch (file_.begin()) {
      case EntryFile::Began::open: return Began::open;
      case EntryFile::Began::cannot_open: return Began::cannot_open;
      case EntryFile::Began::input_ended: break;
    }
    return Began::input_ended;
  }

  Told add(Words, const Apply& apply) override {
    apply();
    return {Change::made, file_.append(f_.records(tables_) - 1)};
  }

  void reopen() override { file_.reopen(); }
  console::Flow close() override { return file_.close(); }
  void abandon() override { file_.abandon(); }
  console::Flow end_visit() override { return file_.end_visit(); }

 private:
  const records::RecordFile& f_;
  const records::Tables& tables_;
  EntryFile file_;
};

}  // namespace

std::unique_ptr<EntryVisit> TextStore::entry_visit(Table t) {
  return std::make_unique<TextEntry>(*this, file_of(t));
}

// An edit or a removal may change a key that selections name.
Told TextStore::replace(Table t, int, std::string_view, Words, const Apply& apply) {
  apply();
  return {Change::made, save(file_of(t), Rewrites::with_selections)};
}

Told TextStore::remove(Table t, int, std::string_view, const Apply& apply) {
  apply();
  return {Change::made, save(file_of(t), Rewrites::with_selections)};
}

}  // namespace store
