// A whole text written once to standard output or standard error, outside
// any session: what the command line answers. It passes the same encoding
// edge as the screens: UTF-8 for a UTF-8 locale and GBK bytes otherwise on
// POSIX; on Windows UTF-16 for a console window and GBK bytes for a
// redirected handle.
#pragma once

#include <string_view>

namespace console {

enum class Stream { out, err };

enum class Written {
  all,     // every byte reached the stream
  failed,  // the stream refused some of it
};

Written write_text(Stream to, std::string_view gbk);

// Whether a line written to the stream can be drawn again over itself: the
// stream is a terminal, and TERM names one that is not dumb.
bool redraws_in_place(Stream to);

}  // namespace console
