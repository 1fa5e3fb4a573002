// The step cards' icons, drawn from the toolbar's line icons. The step
// table's icon characters are mostly emoji, which the system's fonts may
// lack (an empty box in their place), so the cards draw the icon of the
// same meaning from the icon set the page ships instead.

import { createIcon } from "../../shell/icons.js";

/** The icon-set name of each step type. */
export const STEP_ICON_NAMES = Object.freeze({
  "add-variables": "variable",
  "add-text": "type",
  "add-field": "field",
  "add-table": "table",
  "add-image": "image",
  "add-signature": "signature",
  "add-comment": "comment",
  "add-rectangle": "rectangle",
  "add-circle": "circle",
  "add-line": "line",
  "add-arrow": "arrow",
  "add-highlight": "highlight",
  "add-strikethrough": "strike",
  "add-underline": "underline",
  "add-redact": "redact",
  "add-freehand": "pencil",
  "add-watermark": "droplet",
  "add-page-numbers": "hash",
  "rotate-pages": "rotate",
  "crop-pages": "crop",
  "delete-pages": "trash",
  "reorder-pages": "pages",
  "add-page": "blank-page",
  flatten: "copy",
  compress: "download",
  password: "lock",
  metadata: "info",
  "search-replace": "search",
  split: "split",
  "merge-pdfs": "file-plus",
  ocr: "scan",
  "digital-sign": "shield",
  "extract-tables": "table-extract",
  "extract-images": "extract-images",
});

/**
 * The icon node of step type `key` for its card: the icon set's drawing,
 * or `fallback` as text for a type without one (an unknown step).
 */
export function stepIconNode(key, fallback) {
  const name = Object.hasOwn(STEP_ICON_NAMES, key) ? STEP_ICON_NAMES[key] : null;
  return name ? createIcon(name) : document.createTextNode(fallback);
}
