// The bidirectional order of one line of text, as a browser shows it: the
// Unicode bidirectional algorithm's implicit rules (weak types, neutrals,
// levels, reordering and mirroring) for a line without explicit embeddings.
// Explicit embedding, override and isolate controls are read as neutrals;
// the editor's text areas never hold them unless pasted. A leaf module.

const L = "L";
const R = "R";
const AL = "AL";
const EN = "EN";
const AN = "AN";
const ES = "ES";
const ET = "ET";
const CS = "CS";
const NSM = "NSM";
const WS = "WS";
const ON = "ON";
const S = "S";

const LEFT_MARK = 0x200e;
const RIGHT_MARK = 0x200f;
const ARABIC_MARK = 0x061c;
const TAB = 0x09;

// Characters whose class the ranges below do not tell apart.
const SINGLE_CLASSES = new Map([
  [0x2b, ES],
  [0x2d, ES],
  [0x2212, ES],
  [0xfb29, ES],
  [0xfe62, ES],
  [0xfe63, ES],
  [0xff0b, ES],
  [0xff0d, ES],
  [0x2c, CS],
  [0x2e, CS],
  [0x2f, CS],
  [0x3a, CS],
  [0xa0, CS],
  [0x060c, CS],
  [0x202f, CS],
  [0x2044, CS],
  [0xfe50, CS],
  [0xfe52, CS],
  [0xfe55, CS],
  [0xff0c, CS],
  [0xff0e, CS],
  [0xff0f, CS],
  [0xff1a, CS],
  [0x23, ET],
  [0x24, ET],
  [0x25, ET],
  [0xb0, ET],
  [0xb1, ET],
  [0x066a, ET],
  [0x2030, ET],
  [0x2031, ET],
  [0x2032, ET],
  [0x2033, ET],
  [0x2034, ET],
  [0x212e, ET],
  [0x2213, ET],
  [0xfe5f, ET],
  [0xfe69, ET],
  [0xfe6a, ET],
  [0xff03, ET],
  [0xff04, ET],
  [0xff05, ET],
  [0xffe0, ET],
  [0xffe1, ET],
  [0xffe5, ET],
  [0xffe6, ET],
  [0xb2, EN],
  [0xb3, EN],
  [0xb9, EN],
  [0x2070, EN],
  [0x2488, EN],
  [0x066b, AN],
  [0x066c, AN],
  [0x06dd, AN],
  [0x08e2, AN],
  [LEFT_MARK, L],
  [RIGHT_MARK, R],
  [ARABIC_MARK, AL],
  [TAB, S],
]);

// [first, last, class], checked in order after the single characters.
const RANGES = [
  [0x30, 0x39, EN],
  [0x06f0, 0x06f9, EN],
  [0x2074, 0x2079, EN],
  [0x2080, 0x2089, EN],
  [0xff10, 0xff19, EN],
  [0x1d7ce, 0x1d7ff, EN],
  [0xa2, 0xa5, ET],
  [0x20a0, 0x20cf, ET],
  [0x0600, 0x0605, AN],
  [0x0660, 0x0669, AN],
  [0x10d30, 0x10d39, AN],
  [0x10e60, 0x10e7e, AN],
  [0x0590, 0x05ff, R],
  [0x07c0, 0x085f, R],
  [0xfb1d, 0xfb4f, R],
  [0x10800, 0x10cff, R],
  [0x10d40, 0x10fff, R],
  [0x1e800, 0x1ecff, R],
  [0x1ed50, 0x1edff, R],
  [0x1ef00, 0x1efff, R],
  [0x0600, 0x07bf, AL],
  [0x0860, 0x08ff, AL],
  [0xfb50, 0xfdff, AL],
  [0xfe70, 0xfeff, AL],
  [0x10d00, 0x10d3f, AL],
  [0x1ec70, 0x1ecbf, AL],
  [0x1ed00, 0x1ed4f, AL],
  [0x1ee00, 0x1eeff, AL],
];

const NON_SPACING = /[\p{Mn}\p{Me}]/u;
const SPACE = /\p{Zs}/u;
const NEUTRAL_SYMBOL = /[\p{P}\p{S}\p{Cf}\p{Zl}\p{Zp}\p{Cc}]/u;

// Pairs of mirrored brackets and signs, drawn swapped on a right-to-left level.
const MIRROR_PAIRS = [
  "()",
  "[]",
  "{}",
  "<>",
  "«»",
  "‹›",
  "⁅⁆",
  "⁽⁾",
  "₍₎",
  "≤≥",
  "∈∋",
  "⊂⊃",
  "⊆⊇",
  "〈〉",
  "《》",
  "「」",
  "『』",
  "【】",
  "〔〕",
  "〖〗",
  "〘〙",
  "〚〛",
  "（）",
  "［］",
  "｛｝",
  "＜＞",
  "｢｣",
  "⟨⟩",
  "⟪⟫",
  "⦃⦄",
  "⦅⦆",
];
const MIRRORS = new Map(
  MIRROR_PAIRS.flatMap(([open, close]) => [
    [open, close],
    [close, open],
  ]),
);

/** The bidirectional class of a code point (the classes the implicit rules use). */
export function bidiClassOf(codePoint) {
  if (SINGLE_CLASSES.has(codePoint)) return SINGLE_CLASSES.get(codePoint);
  const character = String.fromCodePoint(codePoint);
  if (NON_SPACING.test(character)) return NSM;
  if (SPACE.test(character)) return WS;
  for (const [first, last, type] of RANGES) {
    if (codePoint >= first && codePoint <= last) return type;
  }
  return NEUTRAL_SYMBOL.test(character) ? ON : L;
}

const isStrongRight = (type) => type === R || type === AL;

/**
 * The paragraph level of `characters` for a base `direction`: 0 for
 * "ltr", 1 for "rtl"; "auto" takes the first strong character's side
 * (left when there is none).
 */
export function paragraphLevel(characters, direction = "ltr") {
  if (direction === "rtl") return 1;
  if (direction !== "auto") return 0;
  for (const character of characters) {
    const type = bidiClassOf(character.codePointAt(0));
    if (type === L) return 0;
    if (isStrongRight(type)) return 1;
  }
  return 0;
}

// W1 to W7: weak types resolved in place.
function resolveWeakTypes(types, sos) {
  let previous = sos;
  for (let i = 0; i < types.length; i++) {
    if (types[i] === NSM) types[i] = previous;
    previous = types[i];
  }
  let lastStrong = sos;
  for (let i = 0; i < types.length; i++) {
    if (types[i] === EN && lastStrong === AL) types[i] = AN;
    if (types[i] === L || types[i] === R || types[i] === AL) lastStrong = types[i];
  }
  for (let i = 0; i < types.length; i++) if (types[i] === AL) types[i] = R;
  for (let i = 1; i < types.length - 1; i++) {
    const before = types[i - 1];
    const after = types[i + 1];
    if (types[i] === ES && before === EN && after === EN) types[i] = EN;
    else if (types[i] === CS && before === after && (before === EN || before === AN)) types[i] = before;
  }
  for (let i = 0; i < types.length; i++) {
    if (types[i] !== ET) continue;
    let end = i;
    while (end < types.length && types[end] === ET) end++;
    const touchesNumber = (i > 0 && types[i - 1] === EN) || (end < types.length && types[end] === EN);
    if (touchesNumber) types.fill(EN, i, end);
    i = end - 1;
  }
  for (let i = 0; i < types.length; i++) if (types[i] === ES || types[i] === ET || types[i] === CS) types[i] = ON;
  lastStrong = sos;
  for (let i = 0; i < types.length; i++) {
    if (types[i] === EN && lastStrong === L) types[i] = L;
    if (types[i] === L || types[i] === R) lastStrong = types[i];
  }
}

const strongSide = (type) => (type === L ? L : type === R || type === EN || type === AN ? R : null);

// N1 and N2: a run of neutrals takes the side of its neighbours when both
// agree (numbers count as right), else the embedding's side.
function resolveNeutralTypes(types, sos, eos, embedding) {
  for (let i = 0; i < types.length; i++) {
    if (strongSide(types[i]) !== null) continue;
    let end = i;
    while (end < types.length && strongSide(types[end]) === null) end++;
    const before = i === 0 ? sos : strongSide(types[i - 1]);
    const after = end === types.length ? eos : strongSide(types[end]);
    types.fill(before === after ? before : embedding, i, end);
    i = end - 1;
  }
}

/**
 * The resolved embedding level of each character of one line (an array of
 * characters, each one code point), for the paragraph level `base` (0 or
 * 1). White space and tabs at the line's end take the paragraph level.
 */
export function resolveLevels(characters, base) {
  const original = characters.map((character) => bidiClassOf(character.codePointAt(0)));
  const types = [...original];
  const side = base % 2 === 0 ? L : R;
  resolveWeakTypes(types, side);
  resolveNeutralTypes(types, side, side, side);
  const levels = types.map((type) => {
    if (base % 2 === 0) return type === R ? base + 1 : type === AN || type === EN ? base + 2 : base;
    return type === L || type === EN || type === AN ? base + 1 : base;
  });
  for (let i = levels.length - 1; i >= 0 && (original[i] === WS || original[i] === S); i--) levels[i] = base;
  return levels;
}

/**
 * The visual order of items carrying a `level`: from the highest level
 * down to the lowest odd one, every maximal sequence at that level or
 * above is reversed. Answers a new array.
 */
export function reorderByLevels(items) {
  const order = [...items];
  if (order.length === 0) return order;
  // Reduced rather than spread: a long line would overflow the argument list.
  const highest = order.reduce((max, item) => Math.max(max, item.level), 0);
  const lowestOdd = order.reduce(
    (min, item) => Math.min(min, item.level % 2 === 1 ? item.level : item.level + 1),
    Infinity,
  );
  for (let level = highest; level >= lowestOdd; level--) {
    for (let i = 0; i < order.length; i++) {
      if (order[i].level < level) continue;
      let end = i;
      while (end < order.length && order[end].level >= level) end++;
      const reversed = order.slice(i, end).reverse();
      order.splice(i, end - i, ...reversed);
      i = end - 1;
    }
  }
  return order;
}

/** `character` as drawn on a right-to-left level: its mirrored bracket, else itself. */
export function mirroredCharacter(character) {
  return MIRRORS.get(character) ?? character;
}

/** True for the invisible marks that only steer the order (LRM, RLM, ALM, embeddings, isolates). */
export function isBidiControl(character) {
  const codePoint = character.codePointAt(0);
  return (
    codePoint === LEFT_MARK ||
    codePoint === RIGHT_MARK ||
    codePoint === ARABIC_MARK ||
    (codePoint >= 0x202a && codePoint <= 0x202e) ||
    (codePoint >= 0x2066 && codePoint <= 0x2069)
  );
}
