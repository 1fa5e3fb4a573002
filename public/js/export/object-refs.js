// Finding the reference under which a pdf-lib context holds an object.
// pdf-lib's own `getObjectRef` copies and scans every object of the context
// on each call, so asking it once per widget of a large form takes time in
// the square of the document's size.

/**
 * A function answering the reference of an object `context` holds (or
 * undefined), from a table of every object made at the first call; an
 * object the table lacks is looked for again in a new table only when the
 * context has handed out new object numbers since (so no call costs more
 * than pdf-lib's own scan, and a run of lookups of objects the context
 * already held costs one).
 * @param {{enumerateIndirectObjects(): [any, any][], largestObjectNumber: number}} context
 * @returns {(object: unknown) => any}
 */
export function objectRefLookup(context) {
  let refs = null;
  let builtAt = -1;
  const build = () => {
    refs = new Map();
    for (const [ref, value] of context.enumerateIndirectObjects()) if (!refs.has(value)) refs.set(value, ref);
    builtAt = context.largestObjectNumber;
  };
  return (object) => {
    if (!refs) build();
    const found = refs.get(object);
    if (found || builtAt === context.largestObjectNumber) return found;
    build();
    return refs.get(object);
  };
}
