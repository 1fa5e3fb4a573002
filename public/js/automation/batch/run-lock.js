// The editor is locked while a run builds its documents: a key press, an
// undo, a paste or a click would change the maps between a row's changes
// and its restore. The focus is blurred, the toolbar, the page area, the
// thumbnail pane and the sidebar are made inert, and every key is stopped
// before the editor's shortcuts see it.

import { queryAll } from "../../dom.js";

const LOCKED_SELECTORS = Object.freeze([
  ".toolbar",
  ".container",
  "#preview-pane",
  "#toggle-preview",
  "#template-sidebar",
  "#search-modal",
]);
const BLOCKED_EVENTS = Object.freeze(["keydown", "keypress", "keyup", "paste", "cut", "copy", "beforeinput"]);

function stopEvent(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
}

/** Locks the editor; answers the function that unlocks it and restores each element's own inert state. */
export function lockEditorForRun(root = document) {
  const active = root.activeElement;
  if (active instanceof HTMLElement && active !== root.body) active.blur();
  const locked = [];
  for (const selector of LOCKED_SELECTORS) {
    for (const node of queryAll(selector, HTMLElement, root)) {
      locked.push([node, node.inert]);
      node.inert = true;
    }
  }
  const view = root.defaultView ?? window;
  for (const type of BLOCKED_EVENTS) view.addEventListener(type, stopEvent, true);
  return function unlock() {
    for (const type of BLOCKED_EVENTS) view.removeEventListener(type, stopEvent, true);
    for (const [node, wasInert] of locked) node.inert = wasInert;
  };
}
