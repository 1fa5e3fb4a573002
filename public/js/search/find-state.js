// The find state: the results, the current one, the query and whether the
// replace bar is shown. Published on the window as live properties.

export const findState = {
  /** searchResult[] in page order. */
  searchResults: /** @type {ReturnType<typeof import("./page-search.js").searchPageBox>} */ ([]),
  /** Index of the current result, −1 when none. */
  currentSearchIndex: -1,
  /** The current trimmed query. */
  searchQuery: "",
  /** Whether the replace bar is shown. */
  replaceMode: false,
};

/** Empties results, index and query. */
export function resetFindResults() {
  findState.searchResults = [];
  findState.currentSearchIndex = -1;
  findState.searchQuery = "";
}

/** The four state names as live properties (getters and setters of the state). */
export function findStateProperties() {
  return Object.fromEntries(
    Object.keys(findState).map((name) => [
      name,
      {
        get: () => findState[name],
        set: (value) => {
          findState[name] = value;
        },
      },
    ]),
  );
}
