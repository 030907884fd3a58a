// Where a fuzzer runs: a fresh directory of its own in a memory file system
// (/dev/shm where it exists, else /tmp). Saves flush to the disk and rename;
// on a disk those calls, not the program, would set the rate of the fuzzer.
// The directory and what the runs left in it go when the process exits; a
// crash leaves them, as they were at the crash.
//
// libFuzzer resolves its paths against the working directory while it runs,
// so before it reads its flags the fuzzer makes them absolute: the corpus
// directories and input files it is given, the files its flags name, and
// where it writes a crashing input (by default the directory it was started
// in).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// For LLVMFuzzerInitialize, which may change the arguments libFuzzer reads.
inline void make_paths_absolute(int* argc, char*** argv) {
  static std::string started_in = [] {
    std::string dir(4096, '\0');
    if (getcwd(dir.data(), dir.size()) == nullptr) std::abort();
    dir.resize(std::char_traits<char>::length(dir.c_str()));
    return dir;
  }();
  static std::vector<std::string> kept;  // the new arguments live as long as libFuzzer
  static std::vector<char*> args;
  kept.reserve(*argc + 1);
  auto absolute = [](const std::string& path) {
    return path.starts_with('/') ? path : started_in + "/" + path;
  };
  bool artifact_prefix = false;
  for (int k = 0; k < *argc; ++k) {
    std::string arg = (*argv)[k];
    if (k > 0 && !arg.starts_with('-')) arg = absolute(arg);  // a corpus or an input
    for (std::string_view flag :
         {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
          "-features_dir=", "-data_flow_trace=", "-mutation_graph_file="}) {
      if (!arg.starts_with(flag)) continue;
      std::string value = arg.substr(flag.size());
      // An empty prefix means the directory the fuzzer was started in.
      if (flag == "-artifact_prefix=") artifact_prefix = true;
      if (!value.empty() || flag == "-artifact_prefix=") arg = std::string(flag) + absolute(value);
    }
    kept.push_back(arg);
  }
  if (!artifact_prefix) kept.push_back("-artifact_prefix=" + started_in + "/");
  for (std::string& a : kept) args.push_back(a.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(kept.size());
  *argv = args.data();
}

inline std::string& work_directory_name() {
  static std::string name;
  return name;
}

inline void remove_work_directory() {
  const std::string& dir = work_directory_name();
  if (dir.empty()) return;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string entry = e->d_name;
      if (entry != "." && entry != "..") unlink((dir + "/" + entry).c_str());
    }
    closedir(d);
  }
  if (chdir("/") == 0) rmdir(dir.c_str());
}

// Enters the directory on the first call; aborts when there is none to be
// had, since the runs would then write wherever the fuzzer was started.
inline void enter_work_directory(const char* name) {
  static const bool entered = [name] {
    struct stat st {};
    std::string base =
        stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
        ? "/dev/shm"
        : "/tmp";
    std::string templ = base + "/" + name + "-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr || chdir(templ.c_str()) != 0) return false;
    work_directory_name() = templ;
    std::atexit(remove_work_directory);
    return true;
  }();
  if (!entered) {
    std::fprintf(stderr, "no working directory of the fuzzer's own\n");
    std::abort();
  }
}

}  // namespace fuzzing
