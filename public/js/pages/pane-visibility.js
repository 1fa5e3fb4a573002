// Whether the thumbnail pane shows. In the wide layout it is collapsed and
// opens while the pointer is over it, staying open while pinned or while
// pages are dragged. In the narrow layout its toggle tab slides it in and out.

import { pane, paneNode } from "./pane-state.js";

const NARROW_LAYOUT_QUERY = "(max-width: 768px)";

const isNarrow = () => window.matchMedia?.(NARROW_LAYOUT_QUERY).matches === true;

function openPane() {
  const node = paneNode();
  node?.classList.add("hover-open");
  node?.classList.remove("collapsed");
}

/** Collapses the pane (wide layout) unless it is pinned or pages are dragged. */
export function collapsePane() {
  if (pane.previewPanePinned || pane.isDraggingPages) return;
  const node = paneNode();
  node?.classList.remove("hover-open");
  node?.classList.add("collapsed");
}

/** Pins the pane open (true) or lets it collapse again (false, unless the pointer is over it). */
export function setPreviewPanePinned(pinned) {
  pane.previewPanePinned = pinned === true;
  if (pane.previewPanePinned) openPane();
  else if (!paneNode()?.matches(":hover")) collapsePane();
}

/** Keeps the pane open while a page drag runs (true), or lets it collapse once the drag ends (false). */
export function setDraggingPages(dragging) {
  pane.isDraggingPages = dragging === true;
  if (pane.isDraggingPages) openPane();
  else if (!paneNode()?.matches(":hover")) collapsePane();
}

function setToggleExpanded(toggle, expanded) {
  toggle.setAttribute("aria-expanded", String(expanded));
}

function onToggle(toggle) {
  const node = paneNode();
  if (!node) return;
  if (isNarrow()) {
    setToggleExpanded(toggle, node.classList.toggle("mobile-visible"));
    return;
  }
  const open = node.classList.contains("collapsed");
  setPreviewPanePinned(open);
  setToggleExpanded(toggle, open);
}

/**
 * Binds the pane's hover behaviour and its toggle tab. The tab is a
 * button, so a tap and Enter or Space reach it as a click.
 */
export function bindPaneVisibility() {
  const node = paneNode();
  node?.addEventListener("mouseenter", () => {
    if (!isNarrow()) openPane();
  });
  node?.addEventListener("mouseleave", () => {
    if (!isNarrow()) collapsePane();
  });
  const toggle = document.getElementById("toggle-preview");
  if (!toggle) return;
  setToggleExpanded(toggle, false);
  toggle.addEventListener("click", () => onToggle(toggle));
}
