// Line icons of the toolbar and the control bars, drawn into every element
// that names one in `data-icon`. Kept out of the markup so the toolbar's
// markup stays a readable inventory.

const SVG_NS = "http://www.w3.org/2000/svg";
const ICON_SIZE = 18;

// Path data on a 24 × 24 grid, stroked with the current text colour.
const ICON_PATHS = {
  menu: "M4 6h16M4 12h16M4 18h16",
  "file-plus": "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8zM14 3v5h5M12 11v6M9 14h6",
  pointer: "M5 3l13 7-6 1.5L9.5 18z M12 11.5l5 5",
  "plus-square": "M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2zM12 8v8M8 12h8",
  type: "M5 6V4h14v2M12 4v16M9 20h6",
  "edit-text": "M4 6V4h10v2M9 4v12M7 16h4M14 20l1-4 5-5 3 3-5 5z",
  field: "M3 7h18v10H3zM7 10v4",
  table: "M3 4h18v16H3zM3 10h18M3 15h18M9 4v16M15 4v16",
  signature: "M3 17c3-1 4-8 6-8s0 8 3 8 3-4 5-4 2 2 4 2M3 21h18",
  image: "M4 4h16v16H4zM4 16l5-5 4 4 3-3 4 4M15.5 8.5h.01",
  comment: "M4 4h16v12H9l-5 4z",
  markup: "M9 11l-5 5v4h4l5-5M9 11l6-6 4 4-6 6M9 11l4 4",
  highlight: "M4 20h16M7 16l-1 3h4l9-9-3-3-9 9z",
  strike: "M5 12h14M16 6.5C15 5 13.6 4 11.5 4 9 4 7.5 5.5 7.5 7.5c0 4 9 3 9 8 0 2-1.8 3.5-4.5 3.5-2.3 0-3.9-1-5-2.5",
  underline: "M7 4v6a5 5 0 0 0 10 0V4M5 20h14",
  redact: "M4 8h16v8H4z M4 8l16 8M20 8L4 16",
  shield: "M12 3l8 3v6c0 4.5-3.4 8-8 9-4.6-1-8-4.5-8-9V6zM9 12l2 2 4-4",
  pencil: "M4 20l1-5L16 4l4 4L9 19zM14 6l4 4",
  rectangle: "M4 6h16v12H4z",
  circle: "M12 4a8 8 0 1 0 0 16 8 8 0 1 0 0-16",
  line: "M5 19L19 5",
  arrow: "M5 19L19 5M10 5h9v9",
  pages: "M8 3h10a2 2 0 0 1 2 2v12M5 7h10a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1z",
  rotate: "M20 12a8 8 0 1 1-2.3-5.7M20 4v4h-4",
  "rotate-all": "M19 10a7 7 0 1 0-1.6 6M19 4v6h-6M10 12h4",
  split: "M6 4a2.5 2.5 0 1 0 0 5 2.5 2.5 0 1 0 0-5M6 15a2.5 2.5 0 1 0 0 5 2.5 2.5 0 1 0 0-5M8 8l12 9M8 16l12-9",
  "table-extract": "M3 4h12v12H3zM3 10h12M9 4v12M15 14l6 0M18 11l3 3-3 3",
  "extract-images": "M3 5h12v10H3zM3 13l4-4 3 3 2-2 3 3M15 17h6M18 14l3 3-3 3",
  qr: "M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2v2h-2zM18 14h2M14 18h2M18 18h2v2",
  scan: "M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4M8 10h8M8 14h6",
  hash: "M9 4L7 20M17 4l-2 16M4 9h16M4 15h16",
  crop: "M6 2v14a2 2 0 0 0 2 2h14M2 6h14a2 2 0 0 1 2 2v14",
  printer: "M6 9V3h12v6M6 18H4a1 1 0 0 1-1-1v-6a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v6a1 1 0 0 1-1 1h-2M6 14h12v7H6z",
  info: "M12 3a9 9 0 1 0 0 18 9 9 0 1 0 0-18M12 11v6M12 7.5h.01",
  word: "M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9zM14 3v6h6M7.5 12l1.5 6 2-4 2 4 1.5-6",
  jpg: "M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9zM14 3v6h6M7 18l3-4 2 2 2-3 3 5z",
  search: "M11 4a7 7 0 1 0 0 14 7 7 0 1 0 0-14M20 20l-4-4",
  lock: "M5 11h14v10H5zM8 11V7a4 4 0 0 1 8 0v4M12 15v2",
  droplet: "M12 3s6 6.5 6 11a6 6 0 0 1-12 0c0-4.5 6-11 6-11z",
  bolt: "M13 2L4 14h7l-1 8 9-12h-7z",
  moon: "M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z",
  sun: "M12 8a4 4 0 1 0 0 8 4 4 0 1 0 0-8M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4",
  undo: "M9 14L4 9l5-5M4 9h11a5 5 0 0 1 0 10h-3",
  redo: "M15 14l5-5-5-5M20 9H9a5 5 0 0 0 0 10h3",
  minus: "M5 12h14",
  plus: "M12 5v14M5 12h14",
  bold: "M7 4h6a4 4 0 0 1 0 8H7zM7 12h7a4 4 0 0 1 0 8H7z",
  italic: "M10 4h8M6 20h8M14 4l-4 16",
  link: "M10 14a4 4 0 0 0 6 0l3-3a4 4 0 0 0-6-6l-1 1M14 10a4 4 0 0 0-6 0l-3 3a4 4 0 0 0 6 6l1-1",
  variable:
    "M8 4c-2 0-3 1-3 3v2c0 1.5-1 3-2 3 1 0 2 1.5 2 3v2c0 2 1 3 3 3M16 4c2 0 3 1 3 3v2c0 1.5 1 3 2 3-1 0-2 1.5-2 3v2c0 2-1 3-3 3",
  download: "M12 4v11M7 10l5 5 5-5M5 20h14",
  "chevron-down": "M6 9l6 6 6-6",
  upload: "M12 16V4M7 9l5-5 5 5M5 20h14",
  "blank-page": "M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9zM14 3v6h6",
  feedback: "M21 12a8 8 0 0 1-11.6 7.1L4 20l1-4.6A8 8 0 1 1 21 12zM8.5 12h.01M12 12h.01M15.5 12h.01",
  copy: "M9 9h11v11H9zM5 15H4V4h11v1",
  paste: "M9 4h6v3H9zM15 5h3v15H6V5h3",
  trash: "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13",
};

/** Builds one icon; throws for an unknown name so a typo shows at start. */
export function createIcon(name) {
  const path = ICON_PATHS[name];
  if (!path) throw new Error(`icons: no icon named "${name}"`);
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("width", String(ICON_SIZE));
  svg.setAttribute("height", String(ICON_SIZE));
  svg.setAttribute("aria-hidden", "true");
  svg.setAttribute("class", `icon icon-${name}`);
  const stroke = document.createElementNS(SVG_NS, "path");
  stroke.setAttribute("d", path);
  svg.appendChild(stroke);
  return svg;
}

/** Puts its icon in front of the content of every element with `data-icon`. */
export function renderIcons(root = document) {
  for (const node of /** @type {NodeListOf<HTMLElement>} */ (root.querySelectorAll("[data-icon]"))) {
    if (node.querySelector(":scope > svg.icon")) continue;
    for (const name of node.dataset.icon.split(" ")) node.prepend(createIcon(name));
  }
}
