// The toolbar's drop-down menus: one open at a time, closed by a click
// elsewhere, on one of their items or by Escape.

import { query } from "../dom.js";

const SMALL_LAYOUT = "(max-width: 480px)";
const NARROW_LAYOUT = "(max-width: 768px)";
const PANEL_GAP_PX = 10;
// Items whose handlers open a picker first; closing the menu at once would
// swallow the picker's opening click.
const PICKER_ITEM_IDS = new Set([
  "highlight-mode",
  "strikethrough-mode",
  "underline-mode",
  "draw-mode",
  "box-mode",
  "table-mode",
]);
const PICKER_CLOSE_DELAY_MS = 150;
const OUTSIDE_EXEMPT_SELECTOR = [
  ".toolbar-dropdown",
  ".toolbar-dropdown-content",
  "#table-size-picker",
  "#highlight-color-picker",
  "#line-color-picker",
  "#draw-picker",
].join(", ");

const menus = [];
// The delayed close after a picker item, cancelled when a menu is opened
// again before it runs (it would close the menu just opened).
let pendingClose = null;

function cancelPendingClose() {
  clearTimeout(pendingClose);
  pendingClose = null;
}

function setOpen(menu, open) {
  menu.panel.classList.toggle("visible", open);
  menu.button.setAttribute("aria-expanded", String(open));
}

function openPanels() {
  return menus.filter(({ panel }) => panel.classList.contains("visible"));
}

// In the narrow layout the download group would sit over an open menu.
function updateDownloadGroup() {
  const group = document.querySelector(".top-buttons");
  if (!group) return;
  const hide = window.matchMedia(NARROW_LAYOUT).matches && openPanels().length > 0;
  group.classList.toggle("menu-covered", hide);
}

/** Closes every open menu panel. */
export function closeAllMenus() {
  for (const menu of menus) setOpen(menu, false);
  updateDownloadGroup();
}

function placeAboveToolbar(panel) {
  const toolbarTop = document.querySelector(".toolbar").getBoundingClientRect().top;
  panel.style.position = "fixed";
  panel.style.left = "50%";
  panel.style.transform = "translateX(-50%)";
  panel.style.top = "auto";
  panel.style.bottom = `${window.innerHeight - toolbarTop + PANEL_GAP_PX}px`;
}

function toggleMenu(menu) {
  // A menu still shown only until its delayed close counts as closed: the
  // press opens it again rather than closing it.
  const closing = pendingClose !== null;
  cancelPendingClose();
  for (const other of menus) {
    if (other !== menu) setOpen(other, false);
  }
  const opened = closing || !menu.panel.classList.contains("visible");
  setOpen(menu, opened);
  if (opened && window.matchMedia(SMALL_LAYOUT).matches) placeAboveToolbar(menu.panel);
  updateDownloadGroup();
}

function onItemClick(event) {
  const item = event.target instanceof Element ? event.target.closest("button") : null;
  if (!item) return;
  cancelPendingClose();
  if (PICKER_ITEM_IDS.has(item.id)) pendingClose = setTimeout(closeAllMenus, PICKER_CLOSE_DELAY_MS);
  else closeAllMenus();
}

function onDocumentClick(event) {
  if (event.target instanceof Element && event.target.closest(OUTSIDE_EXEMPT_SELECTOR)) return;
  if (openPanels().length > 0) closeAllMenus();
}

// Escape closes an open menu (and nothing else: the key stops there) and
// gives the focus back to its button.
function onEscape(event) {
  if (event.key !== "Escape") return;
  const open = openPanels();
  if (open.length === 0) return;
  event.stopPropagation();
  cancelPendingClose();
  closeAllMenus();
  open[0].button.focus();
}

/**
 * Numbers every menu button with its panel, moves the panels to the body in
 * the smallest layout, and binds opening and closing.
 */
export function bindMenus() {
  const moveToBody = window.matchMedia(SMALL_LAYOUT).matches;
  document.querySelectorAll(".toolbar-dropdown").forEach((dropdown, index) => {
    const button = query(".toolbar-dropdown-btn", HTMLElement, dropdown);
    const panel = query(".toolbar-dropdown-content", HTMLElement, dropdown);
    button.dataset.menuIndex = String(index);
    panel.dataset.menuIndex = String(index);
    if (moveToBody) document.body.appendChild(panel);
    button.setAttribute("aria-expanded", "false");
    const menu = { button, panel };
    menus.push(menu);
    button.addEventListener("click", (event) => {
      event.stopPropagation();
      toggleMenu(menu);
    });
    panel.addEventListener("click", onItemClick);
  });
  document.addEventListener("click", onDocumentClick);
  document.addEventListener("keydown", onEscape, true);
}
