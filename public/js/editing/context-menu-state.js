// The element context menu's open state and the page a paste from it
// lands on.

const MENU_ID = "element-context-menu";
const VISIBLE_CLASS = "visible";

let contextMenuPasteTarget = null;

/** The menu node, or null. */
export function contextMenuNode() {
  return document.getElementById(MENU_ID);
}

/** True while the menu shows. */
export function isContextMenuOpen() {
  return contextMenuNode()?.classList.contains(VISIBLE_CLASS) === true;
}

/** Shows the menu node at {left, top} (px). */
export function showContextMenuAt({ left, top }) {
  const menu = contextMenuNode();
  if (!menu) return;
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
  menu.classList.add(VISIBLE_CLASS);
}

/** Hides the menu. */
export function closeContextMenu() {
  contextMenuNode()?.classList.remove(VISIBLE_CLASS);
}

/** {page} of the last right-clicked element's page box, or null. */
export function getContextMenuPasteTarget() {
  return contextMenuPasteTarget;
}

export function setContextMenuPasteTarget(pageBox) {
  contextMenuPasteTarget = pageBox ? { page: pageBox } : null;
}
