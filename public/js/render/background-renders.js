// Renders the editor does on its own time (lazy page canvases, thumbnails)
// wait while a job that needs the main thread and the library's worker
// runs, such as Export JPG; they go on where they stopped once every such
// job has released its pause.

let holds = 0;
let waiting = [];

/**
 * Pauses the background renders until the answered function is called
 * (once; later calls do nothing). Pauses may overlap: the renders go on
 * when the last one is released.
 */
export function pauseBackgroundRenders() {
  holds += 1;
  let released = false;
  return function resumeBackgroundRenders() {
    if (released) return;
    released = true;
    holds -= 1;
    if (holds > 0) return;
    const resolvers = waiting;
    waiting = [];
    for (const resolve of resolvers) resolve();
  };
}

/** Resolves at once when no pause holds, else when the last one is released. */
export function backgroundRendersAllowed() {
  return holds === 0 ? Promise.resolve() : new Promise((resolve) => waiting.push(resolve));
}
