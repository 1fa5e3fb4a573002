// Line breaking of text the editor has not laid out (no live node, or a
// text changed after it was shown): greedy filling of runs of white space
// and of other characters up to a width. A leaf module; the font is any
// object with `widthOfTextAtSize(text, size)`, as a pdf-lib font.

const LINE_FEED = /\r\n|\r|\n/;
const RUNS = /\s+|\S+/g;

/**
 * Splits `text` into lines no wider than `maxWidth` at `fontSize` in
 * `font`, as [{text, width}]. Lines break at line feeds first; a line that
 * is empty or only white space is kept as it is. Other lines are cut into
 * alternating runs of white space and other characters; a run joins the
 * current line while the line stays within `maxWidth` or is still empty
 * (a run wider than `maxWidth` stands alone, uncut); a run that does not
 * fit starts the next line (which may thus begin with white space).
 */
export function splitTextIntoLines(text, font, fontSize, maxWidth) {
  const widthOf = (value) => font.widthOfTextAtSize(value, fontSize);
  const lines = [];
  for (const paragraph of String(text ?? "").split(LINE_FEED)) {
    if (paragraph.trim() === "") {
      lines.push({ text: paragraph, width: widthOf(paragraph) });
      continue;
    }
    let current = "";
    for (const run of paragraph.match(RUNS) ?? []) {
      const candidate = current + run;
      if (current === "" || widthOf(candidate) <= maxWidth) {
        current = candidate;
        continue;
      }
      lines.push({ text: current, width: widthOf(current) });
      current = run;
    }
    lines.push({ text: current, width: widthOf(current) });
  }
  return lines;
}
