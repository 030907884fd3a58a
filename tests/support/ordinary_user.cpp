/*
 * Gives a root test process a program that another user can start, and lets a forked child become
 * that user. The path has to be asked for before the fork, so that the copy belongs to the test
 * process and outlives the child.
 */
#include "ordinary_user.h"

#include "run_program.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// A directory under the temporary one, open to everyone, holding a copy
// of the program; both go when the test process ends.
class ReachableCopy {
 public:
  ReachableCopy() {
    std::string templ = (fs::temp_directory_path() / "course-select-program-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    program_ = dir_ + "/course-select";
    fs::copy_file(program_path(), program_);
    // mkdtemp makes the directory with mode 0700, which only its owner can enter, so it is opened
    // to others here.
    if (chmod(dir_.c_str(), 0755) != 0 || chmod(program_.c_str(), 0755) != 0)
      throw std::runtime_error("chmod of the program's copy failed");
  }
  ~ReachableCopy() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;

  const std::string& program() const { return program_; }

 private:
  std::string dir_;
  std::string program_;
};

}  // namespace

const std::string& program_for_ordinary_user() {
  if (geteuid() != 0) {
    static const std::string built = program_path();
    return built;
  }
  static const ReachableCopy copy;
  return copy.program();
}

void become_ordinary_user() {
  if (geteuid() != 0) return;
  // The groups go first, since after setuid the process may no longer change them. _exit skips
  // static destructors, which in a forked child would remove the parent's copy.
  if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(125);
}

}  // namespace testing_support
