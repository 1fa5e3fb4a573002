// The light and dark themes: the root element's `data-theme` selects the
// palette of the style sheets, local storage keeps the choice.

export const THEME_STORAGE_KEY = "quillspan-theme";
const LIGHT = "light";
const DARK = "dark";

function storeTheme(theme) {
  try {
    localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // Without storage the theme still applies for this page's life.
  }
}

function readStoredTheme() {
  try {
    return localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    return null;
  }
}

/**
 * Applies a theme: "light" stays light, any other value becomes "dark".
 * Sets the root's `data-theme`, stores the value, and updates the theme
 * button's label and title. Returns the theme applied.
 */
export function applyTheme(theme) {
  const applied = theme === LIGHT ? LIGHT : DARK;
  document.documentElement.setAttribute("data-theme", applied);
  storeTheme(applied);
  const label = document.getElementById("theme-toggle-label");
  if (label) label.textContent = applied === LIGHT ? "Light" : "Dark";
  const button = document.getElementById("theme-toggle");
  if (button) button.title = applied === LIGHT ? "Switch to Dark Mode" : "Switch to Light Mode";
  return applied;
}

/** Applies the stored theme, or "light" when nothing is stored. */
export function initTheme() {
  return applyTheme(readStoredTheme() ?? LIGHT);
}

/** Switches to the other theme; a missing `data-theme` counts as dark. */
export function toggleTheme() {
  const current = document.documentElement.getAttribute("data-theme");
  return applyTheme(current === LIGHT ? DARK : LIGHT);
}

export function bindThemeButton() {
  document.getElementById("theme-toggle").addEventListener("click", toggleTheme);
}
