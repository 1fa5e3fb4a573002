// The one object on `window` under which the page publishes what only its
// tests and benches read (`window.__QUILLSPAN_TEST__`), so the window itself
// carries the published contract alone. No module of ours reads it: they
// import what they need. Imports nothing.

/** The window property that holds the test-only names. */
export const TEST_OBJECT = "__QUILLSPAN_TEST__";

/** The test object of `root` (the window), made on first use. */
export function testObject(root = globalThis) {
  if (!Object.hasOwn(root, TEST_OBJECT)) {
    Object.defineProperty(root, TEST_OBJECT, { value: {}, enumerable: true });
  }
  return root[TEST_OBJECT];
}

/** Publishes `values` ({name: value}) under the test object. */
export function publishForTests(values, root = globalThis) {
  Object.assign(testObject(root), values);
}

/**
 * Publishes `name` under the test object as a getter (and setter, when given) of the owner's own variable.
 * @param {string} name
 * @param {() => unknown} get
 * @param {(value: any) => void} [set]
 * @param {typeof globalThis} [root]
 */
export function publishLiveForTests(name, get, set, root = globalThis) {
  Object.defineProperty(testObject(root), name, { get, set, enumerable: true, configurable: true });
}
