// The builders that turn one element record into its node on a page box.
// Each element tool registers the builder of its kind here; rebuilding
// the page's nodes from the maps (after a load, a zoom, undo or redo)
// looks the builder up by the map the record lives in.

const builders = new Map();

/**
 * Registers `build(record, context)` for the records of map `mapName`
 * ("annotations", "inputBoxes", ...). `context` holds {pageBox,
 * originalPage, zoom}; the builder appends the node to the page box and
 * answers it (or null when the record cannot be shown). A second
 * registration for the same map replaces the first.
 */
export function registerElementNodeBuilder(mapName, build) {
  if (typeof build !== "function") throw new TypeError(`The node builder for "${mapName}" is not a function.`);
  builders.set(mapName, build);
}

/** The builder registered for map `mapName`, or undefined. */
export function getElementNodeBuilder(mapName) {
  return builders.get(mapName);
}

/** The names of the maps that have a builder, in registration order. */
export function registeredElementMapNames() {
  return [...builders.keys()];
}
