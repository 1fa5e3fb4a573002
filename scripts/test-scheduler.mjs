// Runs jobs side by side within the machine's processors and memory. Each
// job declares its weight: the processors it keeps busy while it runs
// (`cores`: itself and the programs it starts), the memory it may take
// (`memoryMb`) and how long it is expected to take (`seconds`). Jobs start
// largest first (expected seconds times processors), so that no long job
// starts late and runs on alone at the end; a job waits until its weight
// fits beside the running ones, and the jobs behind it wait with it, so a
// wide job is never starved by narrow ones slipping past. A weight larger
// than the whole machine is cut to the machine.
import { availableParallelism, totalmem } from "node:os";

/**
 * The machine the jobs share: QUILLSPAN_TEST_CORES and QUILLSPAN_TEST_MEMORY_MB
 * when set, otherwise the processors this process may use (taskset
 * counts) and three quarters of the memory.
 */
export function machine(env = process.env) {
  const cores = Number(env.QUILLSPAN_TEST_CORES);
  const memoryMb = Number(env.QUILLSPAN_TEST_MEMORY_MB);
  return {
    cores: Number.isInteger(cores) && cores > 0 ? cores : availableParallelism(),
    memoryMb: Number.isFinite(memoryMb) && memoryMb > 0 ? memoryMb : Math.floor((totalmem() / 2 ** 20) * 0.75),
  };
}

/** `jobs` in their starting order: most work (seconds times processors) first, then in their given order. */
export function startingOrder(jobs) {
  return jobs
    .map((job, given) => ({ job, given, work: job.seconds * job.cores }))
    .sort((a, b) => b.work - a.work || a.given - b.given)
    .map((entry) => entry.job);
}

/**
 * Runs every job of `jobs` once ({name, cores, memoryMb, seconds, run}, where
 * `run()` resolves with the job's result) and resolves with
 * [{job, result, started, ended}] in the order the jobs ended (times in ms
 * since the start). `onEnd(entry)` is called as each job ends. A job whose
 * run() throws ends with `{error}` as its result; the others run on.
 */
export function runJobs(jobs, { cores, memoryMb, onEnd = () => {}, now = () => Date.now() }) {
  const fitted = jobs.map((job) => ({
    ...job,
    cores: Math.min(Math.max(1, job.cores), cores),
    memoryMb: Math.min(job.memoryMb, memoryMb),
  }));
  const queue = startingOrder(fitted);
  const origin = now();
  const ended = [];
  let usedCores = 0;
  let usedMemory = 0;
  let running = 0;
  return new Promise((resolve) => {
    const pump = () => {
      while (queue.length) {
        const job = queue[0];
        if (running > 0 && (usedCores + job.cores > cores || usedMemory + job.memoryMb > memoryMb)) break;
        queue.shift();
        start(job);
      }
      if (running === 0 && queue.length === 0) resolve(ended);
    };
    const start = (job) => {
      usedCores += job.cores;
      usedMemory += job.memoryMb;
      running += 1;
      const started = now() - origin;
      Promise.resolve()
        .then(() => job.run())
        .catch((error) => ({ error }))
        .then((result) => {
          usedCores -= job.cores;
          usedMemory -= job.memoryMb;
          running -= 1;
          const entry = { job, result, started, ended: now() - origin };
          ended.push(entry);
          onEnd(entry);
          pump();
        });
    };
    pump();
  });
}
