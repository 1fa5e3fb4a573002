// The export's font for a run of text: the script the text is written in
// picks a Noto (or Arial, for Greek) file; other text takes the family's
// own file, with fixed fallbacks down to Arial. The chosen bytes are
// embedded as a subset, so only the glyphs used enter the output.

const FONTS = "/fonts/";
/** The last resort of every chain. */
export const ARIAL_FILE = `${FONTS}ARIAL.TTF`;
export const NO_FONT_MESSAGE = "Unable to load any font";

const noto = (name) => ({ regular: `${FONTS}${name}-Regular.ttf`, bold: `${FONTS}${name}-Bold.ttf` });

/**
 * The scripts with their own fonts, in the order they are tried: the first
 * whose ranges hold any character of the text wins. Each has a regular and
 * a bold file; italics use the upright file of the same weight, except
 * Greek, which has four Arial files.
 */
export const SCRIPT_FONTS = Object.freeze([
  { script: "japanese", ranges: [[0x3040, 0x30ff], [0x31f0, 0x31ff]], files: noto("NotoSansJP") },
  { script: "chinese", ranges: [[0x4e00, 0x9fff]], files: noto("NotoSansSC") },
  { script: "korean", ranges: [[0xac00, 0xd7af]], files: noto("NotoSansKR") },
  { script: "arabic", ranges: [[0x0600, 0x06ff]], files: noto("NotoSansArabic") },
  { script: "devanagari", ranges: [[0x0900, 0x097f]], files: noto("NotoSansDevanagari") },
  { script: "hebrew", ranges: [[0x0590, 0x05ff]], files: noto("NotoSansHebrew") },
  { script: "thai", ranges: [[0x0e00, 0x0e7f]], files: noto("NotoSansThai") },
  {
    script: "greek",
    ranges: [[0x0370, 0x03ff], [0x1f00, 0x1fff]],
    files: {
      regular: ARIAL_FILE, bold: `${FONTS}ARIALBD.TTF`, italic: `${FONTS}ARIALI.TTF`, bolditalic: `${FONTS}ARIALBI.TTF`,
    },
  },
]);

/** Generic CSS family names and the registry family each stands for. */
export const GENERIC_FAMILIES = Object.freeze({
  serif: "timesnewroman", "sans-serif": "helvetica", monospace: "courier", cursive: "helvetica", fantasy: "helvetica",
});

const DEFAULT_FAMILY = "helvetica";

function holdsCharacterIn(text, ranges) {
  for (const character of text) {
    const code = character.codePointAt(0);
    if (ranges.some(([low, high]) => code >= low && code <= high)) return true;
  }
  return false;
}

/** The entry of SCRIPT_FONTS that `text` is written in, or null for any other text. */
export function detectScript(text) {
  const value = String(text ?? "");
  return SCRIPT_FONTS.find((entry) => holdsCharacterIn(value, entry.ranges)) ?? null;
}

/** The family lower-cased, a generic name mapped to its registry family; empty gives helvetica. */
export function normalizeFontFamily(family) {
  const key = String(family ?? "").trim().toLowerCase();
  if (key === "") return DEFAULT_FAMILY;
  return Object.hasOwn(GENERIC_FAMILIES, key) ? GENERIC_FAMILIES[key] : key;
}

/** "bolditalic", "bold", "italic" or "regular" from a weight and a style. */
export function fontVariant(fontWeight = "normal", fontStyle = "normal") {
  const bold = fontWeight === "bold";
  const italic = fontStyle === "italic";
  if (bold && italic) return "bolditalic";
  if (bold) return "bold";
  if (italic) return "italic";
  return "regular";
}

function scriptFile(entry, variant) {
  if (entry.files[variant]) return entry.files[variant];
  return variant === "bold" || variant === "bolditalic" ? entry.files.bold : entry.files.regular;
}

function familyFiles(family, style) {
  const folder = `${FONTS}${encodeURIComponent(family)}/${style}`;
  return [`${folder}.ttf`, `${folder}.otf`];
}

/**
 * The addresses `getFontForText` tries, in order: {script, files}. For a
 * script text `files` is the script's file for the variant; for other
 * text the family's variant (.ttf, then .otf), its regular file when the
 * variant is not regular, helvetica's regular file. Arial, the last
 * resort of both, is not listed. The family is lower-cased, generic names
 * mapped, and it enters the address only as one encoded path segment.
 */
export function fontFileCandidates(text, fontFamily, fontWeight = "normal", fontStyle = "normal") {
  const variant = fontVariant(fontWeight, fontStyle);
  const entry = detectScript(text);
  if (entry) return { script: entry.script, files: [scriptFile(entry, variant)] };
  const family = normalizeFontFamily(fontFamily);
  const files = familyFiles(family, variant);
  if (variant !== "regular") files.push(...familyFiles(family, "regular"));
  for (const file of familyFiles(DEFAULT_FAMILY, "regular")) if (!files.includes(file)) files.push(file);
  return { script: null, files };
}

async function fetchBytes(fetchFont, url) {
  const response = await fetchFont(url);
  if (!response?.ok) throw new Error(`${url} answered ${response?.status ?? "nothing"}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function firstFetched(fetchFont, urls, log) {
  for (const url of urls) {
    try {
      return await fetchBytes(fetchFont, url);
    } catch (error) {
      log.warn(`Font fetch failed for ${url}`, error);
    }
  }
  return null;
}

async function embedArial(pdfDoc, fetchFont, log) {
  const bytes = await firstFetched(fetchFont, [ARIAL_FILE], log);
  if (!bytes) throw new Error(NO_FONT_MESSAGE);
  return pdfDoc.embedFont(bytes, { subset: true });
}

async function embedOrArial(pdfDoc, bytes, fetchFont, log) {
  try {
    return await pdfDoc.embedFont(bytes, { subset: true });
  } catch (error) {
    log.warn("Font embedding failed; embedding Arial instead", error);
    return embedArial(pdfDoc, fetchFont, log);
  }
}

/**
 * Fetches and embeds (as a subset) the font for `text` in `pdfDoc`, a
 * pdf-lib document on which fontkit is registered.
 *
 * A text holding a character of one of SCRIPT_FONTS's scripts takes that
 * script's file for the variant; any other text the family's own file,
 * then the fallbacks of `fontFileCandidates`. A failed fetch (a non-OK
 * answer included) moves to the next file, a failed embedding to Arial;
 * each failure is logged as a warning. Answers the embedded PDFFont;
 * rejects with "Unable to load any font" only when Arial cannot be
 * fetched either. `options.fetchFont` (default: the page's fetch) and
 * `options.log` are replaceable.
 */
export async function getFontForText(text, pdfDoc, fontFamily, fontWeight = "normal", fontStyle = "normal", options = {}) {
  const { fetchFont = (url) => globalThis.fetch(url), log = console } = options;
  const { files } = fontFileCandidates(text, fontFamily, fontWeight, fontStyle);
  const bytes = await firstFetched(fetchFont, files, log);
  if (!bytes) return embedArial(pdfDoc, fetchFont, log);
  return embedOrArial(pdfDoc, bytes, fetchFont, log);
}
