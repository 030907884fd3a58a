// A plain run starts with empty tables and rewrites a table's file as
// soon as that table changes, so records a file holds would be lost
// without a word. Where a person sits at the run, it first says which
// files hold records and asks how to start: going on from them as
// --resume would, from empty tables all the same, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// How many records a table's file holds: its lines after the header,
// without the empty lines at its end; nullopt for a file that is there but
// cannot be read (a missing file holds none).
std::optional<std::uint64_t> records_in(const char* file_name);

// What one export file holds, as the warning names it.
struct FileHolding {
  std::string_view name;
  std::optional<std::uint64_t> records;  // nullopt: it cannot be read
};

// The warning's text (GBK) for files of which at least one holds records
// or cannot be read; the others are left out.
std::string warning_text(const FileHolding (&files)[2]);

enum class PlainStart {
  as_plain,    // start as asked: nothing to warn of, no person to ask, or `y`
  as_resumed,  // `r`: as --resume, with all its checks
  not_at_all,  // any other key, the end of input or Ctrl-C: nothing is written
};

struct WarningAnswer {
  PlainStart start = PlainStart::as_plain;
  int exit_status = 0;  // with not_at_all: 0, or 128 + the signal (130 for Ctrl-C)
};

// Before any screen, and before any file is read or written: warns and
// asks where a person sits at the run and the files hold records.
WarningAnswer warn_before_overwrite();

}  // namespace app
