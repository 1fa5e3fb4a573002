/*
 * Runs tasks on threads that share one queue under one mutex. submit() appends a task and wakes a
 * worker, which takes it from the front in run() and releases the lock before calling it. The
 * destructor asks all workers to stop before it joins the first.
 */
#include "worker_pool.h"

#include <algorithm>

namespace quillspan::bridge {
namespace {
constexpr unsigned k_min_workers = 4;
constexpr unsigned k_max_workers = 16;
}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  threads = std::max(threads, 1u);
  for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this](std::stop_token stop) { run(stop); });
}

WorkerPool::~WorkerPool() {
  for (auto& worker : m_workers) worker.request_stop();
  m_ready.notify_all();
  m_workers.clear();  // joins
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
  }
  m_ready.notify_one();
}

unsigned WorkerPool::default_size() {
  // hardware_concurrency() may answer 0 when the count is unknown; the clamp turns that into 4.
  return std::clamp(std::thread::hardware_concurrency(), k_min_workers, k_max_workers);
}

void WorkerPool::run(std::stop_token stop) {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      if (!m_ready.wait(lock, stop, [this] { return !m_queue.empty(); })) return;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    task();
  }
}

}  // namespace quillspan::bridge
