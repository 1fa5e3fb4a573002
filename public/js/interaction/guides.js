// The alignment guides shown while an element is dragged or resized: one
// line per edge or centre of another element of the page that the moving
// element nearly meets.

import { ELEMENT_SELECTOR, pageBoxOf, styleBox } from "./element-dom.js";
import { alignmentGuides } from "./snapping.js";

/** The style boxes (screen px) of the other element nodes in the page box of `node`. */
export function otherElementBoxes(node) {
  const pageBox = pageBoxOf(node);
  if (!pageBox) return [];
  return [...pageBox.querySelectorAll(ELEMENT_SELECTOR)]
    .filter((other) => other !== node && other.parentElement === pageBox)
    .map((other) => styleBox(other));
}

/** Removes the guides of `pageBox`, or of every page when none is given. */
export function clearAlignmentGuides(pageBox = null) {
  const scope = pageBox ?? document;
  for (const guide of scope.querySelectorAll(".alignment-guide")) guide.remove();
}

/** Replaces the guides of the node's page with those for its current place. */
export function showAlignmentGuides(node) {
  const pageBox = pageBoxOf(node);
  if (!pageBox) return;
  clearAlignmentGuides(pageBox);
  const { horizontal, vertical } = alignmentGuides(styleBox(node), otherElementBoxes(node));
  const add = (direction, position) => {
    const guide = document.createElement("div");
    guide.className = `alignment-guide ${direction}`;
    guide.style[direction === "horizontal" ? "top" : "left"] = `${position}px`;
    pageBox.appendChild(guide);
  };
  for (const top of horizontal) add("horizontal", top);
  for (const left of vertical) add("vertical", left);
}
