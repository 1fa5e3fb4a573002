// The lines of text as the editor shows them, read from the page: a text
// area's value is laid out again in a hidden copy with the area's own
// styles and width, and every character's rectangle tells where a line
// starts. Runs in the page (needs the DOM).

// A character whose top lies this many px below the previous one starts a line.
const NEW_LINE_STEP_PX = 2;
const COPIED_STYLES = [
  "whiteSpace",
  "wordWrap",
  "overflowWrap",
  "wordBreak",
  "fontFamily",
  "fontSize",
  "fontWeight",
  "fontStyle",
  "letterSpacing",
  "lineHeight",
];

function measuringCopy(area, text) {
  const doc = area.ownerDocument;
  const style = doc.defaultView.getComputedStyle(area);
  const copy = doc.createElement("div");
  for (const name of COPIED_STYLES) copy.style[name] = style[name];
  Object.assign(copy.style, {
    position: "absolute",
    visibility: "hidden",
    left: "-100000px",
    top: "0",
    padding: "0",
    border: "0",
    boxSizing: "content-box",
    width: `${area.clientWidth}px`,
  });
  copy.textContent = text;
  doc.body.appendChild(copy);
  return copy;
}

// Groups the characters of `textNode` into lines: a line feed ends a line,
// and so does a wrap, seen where a character's top lies lower than the
// previous character's. The line height is the distance of the first two
// line tops, per line.
function linesOfTextNode(textNode) {
  const text = textNode.data;
  const range = textNode.ownerDocument.createRange();
  const lines = [];
  let current = "";
  let previousTop = null;
  let firstTop = null;
  let firstLine = 0;
  let lineHeight = 0;
  for (let index = 0; index < text.length; index++) {
    if (text[index] === "\n") {
      lines.push(current);
      current = "";
      continue;
    }
    range.setStart(textNode, index);
    range.setEnd(textNode, index + 1);
    const rect = range.getBoundingClientRect();
    if (rect.height > 0) {
      const wrapped = previousTop !== null && rect.top - previousTop > NEW_LINE_STEP_PX;
      if (wrapped && current !== "") {
        lines.push(current);
        current = "";
      }
      if (firstTop === null) {
        firstTop = rect.top;
        firstLine = lines.length;
      } else if (lineHeight === 0 && lines.length > firstLine && rect.top - firstTop > NEW_LINE_STEP_PX) {
        lineHeight = (rect.top - firstTop) / (lines.length - firstLine);
      }
      previousTop = rect.top;
    }
    current += text[index];
  }
  lines.push(current);
  return { lines: lines.map((line) => line.replace(/\s+$/, "")), lineHeight };
}

/**
 * The lines `element` shows: {lines: texts, lineHeight: displayed px (0
 * when it shows one line)}. A text area is measured through a hidden copy
 * of its value with its computed wrapping, font, spacing and client width;
 * any other element through its own text, which must be one text node
 * (else the whole text is one line). Blank text has no lines. Every line
 * is trimmed at its end.
 */
export function getActualTextLines(element) {
  const isArea = element.tagName === "TEXTAREA";
  const text = isArea ? element.value : element.textContent;
  if (typeof text !== "string" || text.trim() === "") return { lines: [], lineHeight: 0 };
  if (isArea) {
    const copy = measuringCopy(element, text);
    try {
      return linesOfTextNode(copy.firstChild);
    } finally {
      copy.remove();
    }
  }
  const nodes = element.childNodes;
  if (nodes.length !== 1 || nodes[0].nodeType !== element.TEXT_NODE) return { lines: [text], lineHeight: 0 };
  return linesOfTextNode(nodes[0]);
}

let measuringContext = null;

/**
 * The ascent in displayed px of the letter "M" in `node`'s computed font
 * (the font's bounding-box ascent, else the letter's own).
 */
export function measureFontAscent(node) {
  const style = node.ownerDocument.defaultView.getComputedStyle(node);
  measuringContext ??= node.ownerDocument.createElement("canvas").getContext("2d");
  measuringContext.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const metrics = measuringContext.measureText("M");
  return metrics.fontBoundingBoxAscent || metrics.actualBoundingBoxAscent || 0;
}
