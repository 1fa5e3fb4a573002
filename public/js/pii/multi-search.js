// Every occurrence of many ASCII needles in one pass over a folded ASCII
// text (an Aho-Corasick automaton over the 128 ASCII codes), then, per
// needle, the leftmost occurrences without overlap: exactly what searching
// each needle from the left, resuming after each occurrence's end, finds.
// A scan asks for hundreds of needles at once; one pass replaces hundreds.

const ALPHABET = 128;

function buildAutomaton(needles) {
  let size = 1;
  const capacity = 1 + needles.reduce((sum, needle) => sum + needle.length, 0);
  const next = new Int32Array(capacity * ALPHABET).fill(-1);
  const terminal = new Int32Array(capacity).fill(-1);
  needles.forEach((needle, id) => {
    let node = 0;
    for (let index = 0; index < needle.length; index += 1) {
      const slot = node * ALPHABET + needle.charCodeAt(index);
      if (next[slot] < 0) next[slot] = size++;
      node = next[slot];
    }
    terminal[node] = id;
  });
  // Breadth first: failure links, missing moves filled in from them, and
  // for each node the nearest terminal node along its failure chain.
  const fail = new Int32Array(size);
  const outputLink = new Int32Array(size).fill(-1);
  const queue = new Int32Array(size);
  let head = 0;
  let tail = 0;
  for (let code = 0; code < ALPHABET; code += 1) {
    const child = next[code];
    if (child < 0) next[code] = 0;
    else {
      fail[child] = 0;
      queue[tail++] = child;
    }
  }
  while (head < tail) {
    const node = queue[head++];
    const failed = fail[node];
    outputLink[node] = terminal[failed] >= 0 ? failed : outputLink[failed];
    for (let code = 0; code < ALPHABET; code += 1) {
      const slot = node * ALPHABET + code;
      const child = next[slot];
      if (child < 0) next[slot] = next[failed * ALPHABET + code];
      else {
        fail[child] = next[failed * ALPHABET + code];
        queue[tail++] = child;
      }
    }
  }
  return { next, terminal, outputLink };
}

/**
 * Map needle → [{start, end}] for `needles` (distinct, non-empty, ASCII,
 * already folded) in `folded` (an ASCII text already folded).
 */
export function findAllOccurrences(folded, needles) {
  const found = new Map(needles.map((needle) => [needle, []]));
  if (needles.length === 0) return found;
  const { next, terminal, outputLink } = buildAutomaton(needles);
  const ends = needles.map(() => []);
  let node = 0;
  for (let index = 0; index < folded.length; index += 1) {
    const code = folded.charCodeAt(index);
    node = code < ALPHABET ? next[node * ALPHABET + code] : 0;
    for (let hit = terminal[node] >= 0 ? node : outputLink[node]; hit >= 0; hit = outputLink[hit]) {
      ends[terminal[hit]].push(index + 1);
    }
  }
  needles.forEach((needle, id) => {
    const ranges = found.get(needle);
    let free = 0;
    for (const end of ends[id]) {
      const start = end - needle.length;
      if (start < free) continue;
      ranges.push({ start, end });
      free = end;
    }
  });
  return found;
}
