// Runs a program and writes its peak memory, in KiB, to a file:
//
//   peak_memory REPORT PROGRAM [ARGUMENTS...]
//
// The peak that the kernel keeps for a process counts, until its exec, the
// pages it shares with the process that forked it. From a test process
// that has touched megabytes, that would be the test's memory and not the
// program's; forked from this small process instead, it is the program's
// own. Standard input, output and error pass on unchanged; the exit status
// is the program's, or 128 + the signal that ended it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 126;
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 126;
  }
  if (std::FILE* report = std::fopen(argv[1], "w")) {
    std::fprintf(report, "%ld\n", usage.ru_maxrss);
    std::fclose(report);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
