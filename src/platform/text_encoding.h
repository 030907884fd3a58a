// The encoding in which a terminal shows text and sends what is typed.
#pragma once

namespace console {

enum class Encoding {
  gbk,   // bytes pass unchanged (C, POSIX or a GBK locale)
  utf8,  // the terminal speaks UTF-8
};

}  // namespace console
