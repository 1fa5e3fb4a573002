// The element context menu: a right click on an element selects it and
// shows Copy, Paste and Delete at the pointer; the menu closes on a click
// outside it, on any scroll, on Escape and after each of its items.

import { getSelectedElement } from "../elements/editor-state.js";
import { MAP_BY_NODE_CLASS, OWN_DELETE_MAP_BY_CLASS } from "../elements/kinds.js";
import { copySelectedElement, getElementClipboard, getMostVisiblePage, pasteElement } from "./clipboard.js";
import {
  closeContextMenu,
  contextMenuNode,
  getContextMenuPasteTarget,
  isContextMenuOpen,
  setContextMenuPasteTarget,
  showContextMenuAt,
} from "./context-menu-state.js";
import { deleteSelectedElement } from "./delete.js";
import { contextMenuPosition } from "./placement.js";
import { selectElement } from "../interaction/selection.js";
import { asElement } from "../dom.js";

/** Nodes that open the element menu on a right click: every kind's nodes, markup included. */
export const MENU_ELEMENT_SELECTOR = [...MAP_BY_NODE_CLASS, ...OWN_DELETE_MAP_BY_CLASS]
  .map(([name]) => `.page .${name}`)
  .join(", ");

const DISABLED_CLASS = "disabled";

function setEnabled(id, enabled) {
  document.getElementById(id)?.classList.toggle(DISABLED_CLASS, !enabled);
}

// The menu's commands: the item's id, what it does, and whether it is
// enabled given {editable} (a selected element not in text editing) and
// {copied} (the element clipboard holds something).
const MENU_COMMANDS = Object.freeze([
  Object.freeze({ id: "context-copy", run: copySelectedElement, enabled: ({ editable }) => editable }),
  Object.freeze({
    id: "context-paste",
    run: () => pasteElement({ targetPage: getContextMenuPasteTarget()?.page ?? getMostVisiblePage() }),
    enabled: ({ copied }) => copied,
  }),
  Object.freeze({ id: "context-delete", run: deleteSelectedElement, enabled: ({ editable }) => editable }),
]);

function refreshItems() {
  const selected = getSelectedElement();
  const state = {
    editable: Boolean(selected) && !selected.classList.contains("editing"),
    copied: getElementClipboard() !== null,
  };
  for (const command of MENU_COMMANDS) setEnabled(command.id, command.enabled(state));
}

/**
 * Opens the menu for `node` at the pointer of `event` (a right click):
 * selects the node first, stops the event and remembers the node's page
 * box as the paste target. A text area in editing keeps the webview's menu.
 */
export function showElementContextMenu(event, node) {
  if (node.classList.contains("annotation-text") && node.classList.contains("editing")) return;
  if (getSelectedElement() !== node) selectElement(node);
  event.preventDefault();
  event.stopPropagation();
  setContextMenuPasteTarget(node.closest(".page"));
  refreshItems();
  const menu = contextMenuNode();
  if (!menu) return;
  showContextMenuAt({ left: event.clientX, top: event.clientY });
  const size = { width: menu.offsetWidth, height: menu.offsetHeight };
  showContextMenuAt(
    contextMenuPosition({ x: event.clientX, y: event.clientY }, size, {
      width: window.innerWidth,
      height: window.innerHeight,
    }),
  );
}

function bindItem(id, action) {
  document.getElementById(id)?.addEventListener("click", (event) => {
    event.stopPropagation();
    if (asElement(event.currentTarget)?.classList.contains(DISABLED_CLASS)) return;
    action();
    closeContextMenu();
  });
}

function onContextMenu(event) {
  const node = event.target instanceof Element ? event.target.closest(MENU_ELEMENT_SELECTOR) : null;
  if (node) showElementContextMenu(event, node);
}

/** Binds the menu's items, the right click on elements and the menu's closing. */
export function bindContextMenu() {
  for (const command of MENU_COMMANDS) bindItem(command.id, command.run);
  document.addEventListener("contextmenu", onContextMenu);
  document.addEventListener(
    "click",
    (event) => {
      if (isContextMenuOpen() && !contextMenuNode().contains(/** @type {Node} */ (event.target))) closeContextMenu();
    },
    true,
  );
  window.addEventListener(
    "scroll",
    () => {
      if (isContextMenuOpen()) closeContextMenu();
    },
    true,
  );
}
