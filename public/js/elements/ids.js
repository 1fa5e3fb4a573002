// The one identifier counter of the page: element records, radio and check
// box groups, comments, drawings and text-layer spans all draw from it. It
// is never reset while the page lives, so ids stay unique across every
// document opened in it.

const ID_PREFIX = "element_";

let idCounter = 0;

/** "element_" followed by the counter, which is used first and then increased (the first id is "element_0"). */
export function generateId() {
  const id = `${ID_PREFIX}${idCounter}`;
  idCounter += 1;
  return id;
}
