// A fixed pool of worker threads running queued tasks in submission order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillspan::bridge {

class WorkerPool {
 public:
  // Starts `threads` workers (at least one).
  explicit WorkerPool(unsigned threads);
  // Stops taking tasks, lets running tasks finish and drops queued ones.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`; returns at once. Tasks may run at the same time on
  // different workers and finish in any order.
  void submit(std::function<void()> task);

  // A worker count for this machine: the hardware threads, kept between 4
  // and 16 so that tasks waiting on panels do not starve the others.
  static unsigned default_size();

 private:
  void run(std::stop_token stop);

  std::mutex m_mutex;
  std::condition_variable_any m_ready;
  std::deque<std::function<void()>> m_queue;
  std::vector<std::jthread> m_workers;
};

}  // namespace quillspan::bridge
