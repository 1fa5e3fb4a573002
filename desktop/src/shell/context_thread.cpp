/*
 * Runs a build function on a second thread and blocks until it ends, passing the job in and the
 * result out through one struct on the caller's stack.
 */
#include "context_thread.h"

#include <pthread.h>

namespace quillspan::shell {
namespace {

struct ThreadJob {
  const std::function<AppContext()>* build;
  ContextThreadResult result;
};

void* run_job(void* data) {
  auto* job = static_cast<ThreadJob*>(data);
  try {
    job->result.context = (*job->build)();
  } catch (...) {
    // An exception leaving a thread's start function would end the process, so it becomes an error
    // code here.
    job->result.error = ContextThreadError::failed;
  }
  return nullptr;
}

}  // namespace

ContextThreadResult build_context_on_thread(const std::function<AppContext()>& build) {
  ThreadJob job{&build, {}};
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = pthread_attr_init(&attributes) == 0 &&
                 pthread_attr_setstacksize(&attributes, kContextThreadStackBytes) == 0 &&
                 pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return {std::nullopt, ContextThreadError::cannot_start};
  // The thread writes into `job`, so it must have ended before the result is moved out.
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace quillspan::shell
