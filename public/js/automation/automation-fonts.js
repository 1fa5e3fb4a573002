// The fonts a text step can take and how a stored font name is read back
// as one of their keys. A leaf module: no DOM, no window.

/** The text steps' fonts, in menu order: label, key and CSS font stack. */
export const AUTOMATION_FONT_OPTIONS = Object.freeze(
  [
    ["Helvetica", "helvetica", "Helvetica, Arial, sans-serif"],
    ["Arial", "arial", "Arial, Helvetica, sans-serif"],
    ["Times New Roman", "timesnewroman", '"Times New Roman", Times, serif'],
    ["Courier", "courier", '"Courier New", Courier, monospace'],
    ["Georgia", "georgia", "Georgia, serif"],
    ["Verdana", "verdana", "Verdana, sans-serif"],
    ["Calibri", "calibri", "Calibri, sans-serif"],
    ["Cambria", "cambria", "Cambria, serif"],
    ["Garamond", "garamond", "Garamond, serif"],
    ["Trebuchet MS", "trebuchet", '"Trebuchet MS", sans-serif'],
    ["Lato", "lato", "Lato, sans-serif"],
    ["Open Sans", "opensans", '"Open Sans", sans-serif'],
    ["Roboto", "roboto", "Roboto, sans-serif"],
  ].map(([label, key, css]) => Object.freeze({ label, key, css })),
);

/** The CSS font stack of each font key. */
export const AUTOMATION_FONT_CSS = Object.freeze(
  Object.fromEntries(AUTOMATION_FONT_OPTIONS.map((font) => [font.key, font.css])),
);

const DEFAULT_FONT = "helvetica";
const FONT_ALIASES = Object.freeze({ times: "timesnewroman", couriernew: "courier" });

/**
 * The font key of a stored font name: empty gives "helvetica"; otherwise
 * the name lower-cased without white space, with "times" and "couriernew"
 * read as their keys. A name outside the table comes back normalised.
 */
export function normalizeAutomationFontFamily(value) {
  const name = String(value ?? "")
    .toLowerCase()
    .replace(/\s+/g, "");
  if (name === "") return DEFAULT_FONT;
  return Object.hasOwn(FONT_ALIASES, name) ? FONT_ALIASES[name] : name;
}

/** The CSS font stack for a stored font name; a key outside the table is its own stack. */
export function automationFontCss(value) {
  const key = normalizeAutomationFontFamily(value);
  return Object.hasOwn(AUTOMATION_FONT_CSS, key) ? AUTOMATION_FONT_CSS[key] : key;
}
