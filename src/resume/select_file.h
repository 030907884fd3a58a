// select.txt: the selections of the tables, saved so that a resumed run
// finds them again. A selection is written by the keys of its student and
// its course, since positions mean nothing outside one run's tables.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "records/tables.h"

namespace resume {

// The whole content of select.txt for the tables as they stand: the
// header, then one line per selection, positions 0 to x in order, each
// "stu_ID\tcourse_ID" with CR LF.
std::string select_file_content(const records::Tables& t);

// The same content in pieces, each at most a fixed few hundred KiB and
// made in the one buffer, while `put` takes them: a large file is written
// without ever being held whole.
void select_file_pieces(const records::Tables& t, const files::PieceSink& put);

// The line of the selection at position a, with its CR LF, as the whole
// content holds it.
std::string select_line(const records::Tables& t, int a);

}  // namespace resume
