// A few threads that take jobs in the order they are handed over, for the
// work of a large load that can be split into pieces. With no threads,
// each job runs at once in the thread that hands it over, so a small load
// starts none.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace resume {

class WorkPool {
 public:
  explicit WorkPool(int threads);
  // Waits for the jobs handed over, then ends the threads.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Runs the job on a thread of the pool; the future is ready once it has.
  std::future<void> run(std::function<void()> job);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;  // handed over, not yet taken
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace resume
