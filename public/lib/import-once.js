// The one rule by which the workers import their bundles: at most once
// while the import is pending or has succeeded; a failed import is
// forgotten, so the next request tries again instead of failing with the
// same error for the worker's life. A plain script, so that the classic
// workers load it with importScripts and the module workers import it for
// its effect: it defines `importOnce` on the worker's global object.

/**
 * A loader that answers the promise of `load()`, calling `load` at most
 * once while that promise is pending or fulfilled, and again on the first
 * call after it rejected (callers that shared the failed promise all see
 * its error).
 * @template T
 * @param {() => Promise<T>} load
 * @returns {() => Promise<T>}
 */
globalThis.importOnce = function importOnce(load) {
  let pending = null;
  return () => {
    pending ??= load().catch((error) => {
      pending = null;
      throw error;
    });
    return pending;
  };
};
