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

/** Defines the four state names on `win` as getters and setters of the state. */
export function publishFindState(win) {
  for (const name of Object.keys(findState)) {
    Object.defineProperty(win, name, {
      configurable: true,
      enumerable: true,
      get: () => findState[name],
      set: (value) => {
        findState[name] = value;
      },
    });
  }
}
