// The one writer of `window`. The page's start-up (publish-window.js) hands
// it the published table and each owning module's publication; it checks
// that every row of a module's is published by its owner, with its kind and
// scope, and nothing else, then writes the window and the test object. The
// classic scripts declare their own names and are not written here. Once
// published, values the table lists as plain values are kept current only
// through `keepCurrent`'s writer (a setter's new bytes, the maps after a
// restore, a report list made on first use). Imports nothing.

/** @typedef {{get: () => unknown, set?: (value: any) => void, ifAbsent?: boolean}} LiveProperty */
/**
 * @typedef {{values?: Record<string, unknown>, live?: Record<string, LiveProperty>,
 *   testValues?: Record<string, unknown>, testLive?: Record<string, LiveProperty>}} Publication
 */
/** @typedef {{name: string, kind: string, owner: string, scope: string, lazy: boolean}} Row */

/** The window property that holds the test-only names (the table's row of that name). */
const TEST_OBJECT = "__QUILLSPAN_TEST__";

/** The section of a publication that holds `row`. */
function sectionOf(/** @type {Row} */ row) {
  if (row.scope === "test") return row.kind === "live" ? "testLive" : "testValues";
  return row.kind === "live" ? "live" : "values";
}

/**
 * Defines `name` on `home` as a getter and setter. A plain value already
 * there (set before the start-up) is carried over into the owner's variable.
 * @param {Record<string, any>} home
 * @param {string} name
 * @param {LiveProperty} property
 */
function defineLive(home, name, property) {
  const existing = Object.getOwnPropertyDescriptor(home, name);
  if (existing && property.ifAbsent) return;
  Object.defineProperty(home, name, { get: property.get, set: property.set, enumerable: true, configurable: true });
  if (existing && "value" in existing && property.set) property.set(existing.value);
}

/**
 * Checks the publications against the rows and writes them onto `target`
 * (the window): values and live properties, on it and under its test
 * object. Throws, naming them, for a row its owner does not publish (lazy
 * rows may wait), a name published that no row of that owner lists, and an
 * owner with no publication.
 * @param {Record<string, any>} target
 * @param {readonly Row[]} rows the table's rows of the owners given
 * @param {Record<string, () => Publication>} publications by owner
 */
export function writeWindow(target, rows, publications) {
  const problems = [];
  /** @type {Map<string, Publication>} */
  const byOwner = new Map();
  for (const owner of new Set(rows.map((row) => row.owner))) {
    const publish = publications[owner];
    if (typeof publish !== "function") problems.push(`${owner}: no publication`);
    else byOwner.set(owner, publish());
  }
  const listed = new Set(rows.map((row) => `${row.owner} ${sectionOf(row)} ${row.name}`));
  for (const [owner, publication] of byOwner) {
    for (const [section, entries] of Object.entries(publication)) {
      for (const name of Object.keys(entries ?? {})) {
        if (!listed.has(`${owner} ${section} ${name}`)) problems.push(`${name}: published by ${owner}, not listed so`);
      }
    }
  }
  const writes = [];
  for (const row of rows) {
    const publication = byOwner.get(row.owner);
    if (!publication) continue;
    const section = sectionOf(row);
    const entries = /** @type {Record<string, any>} */ (publication[section] ?? {});
    if (!Object.hasOwn(entries, row.name)) {
      if (!row.lazy) problems.push(`${row.name}: not published by ${row.owner}`);
      continue;
    }
    writes.push([row.name, section, entries[row.name]]);
  }
  if (problems.length > 0) throw new Error(`The window's publication is wrong: ${problems.join("; ")}`);
  if (!Object.hasOwn(target, TEST_OBJECT)) Object.defineProperty(target, TEST_OBJECT, { value: {}, enumerable: true });
  const forTests = target[TEST_OBJECT];
  for (const [name, section, entry] of writes) {
    const home = section.startsWith("test") ? forTests : target;
    if (section === "live" || section === "testLive") defineLive(home, name, entry);
    else home[name] = entry;
  }
}

/**
 * The writer of a published value's new state: `name` must be a row of
 * `rows` that is a plain value on the window.
 * @param {Record<string, any>} target
 * @param {readonly Row[]} rows
 * @returns {(name: string, value: unknown) => void}
 */
export function keepCurrent(target, rows) {
  const values = new Set(rows.filter((row) => row.scope === "window" && row.kind === "value").map((row) => row.name));
  return (name, value) => {
    if (!values.has(name)) throw new Error(`"${name}" is not a value the window publishes`);
    target[name] = value;
  };
}
