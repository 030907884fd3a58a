// Loaded with LD_PRELOAD into the program: every flock fails with ENOLCK,
// as it does on a file system that offers no locks.
#include <cerrno>

extern "C" int flock(int, int) {
  errno = ENOLCK;
  return -1;
}
