// The program's command-line arguments as GBK, the program's own text, so
// that an argument named in a message passes the encoding edge the same
// way as the rest of the message.
//
// POSIX: in a UTF-8 locale each character is converted to GBK and one that
// GBK lacks (or a byte that is no UTF-8) becomes '?'; otherwise the bytes
// are taken as they are. Windows: the arguments are read as UTF-16 from
// the command line and converted to GBK, '?' for what GBK lacks.
#pragma once

#include <string>
#include <vector>

namespace console {

// The arguments after the program's name.
std::vector<std::string> gbk_arguments(int argc, char** argv);

}  // namespace console
