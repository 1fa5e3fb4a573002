// The page previews of the workflow: the pages a run will delete, grey
// with "WILL BE DELETED" across them, and the rotation each page will get,
// labelled at its top right; and the Add Page step's pages created in the
// editor at once.

import { addBlankPage } from "../../pages/blank-page.js";
import { ADD_PAGE_DEFAULTS } from "../step-types.js";
import { MAX_PAGES_TO_ADD } from "../validation.js";
import { deletedPositions, rotationByOriginalPage } from "./preview-pages.js";
import { findStep, getWorkflow, pageBoxes } from "./workflow.js";
import { stepsChanged } from "./step-store.js";

const DELETION = "marked-for-deletion";
const ROTATION = "marked-for-rotation";

function boxFacts() {
  return pageBoxes().map((box, index) => {
    const original = Number.parseInt(box.dataset.originalPage ?? "", 10);
    return { box, position: index + 1, original: Number.isInteger(original) ? original : index + 1 };
  });
}

/** Marks the page boxes that the workflow's Delete Pages steps will remove. */
export function updateDeletePageMarkers() {
  const boxes = boxFacts();
  const marked = deletedPositions(getWorkflow(), boxes);
  for (const { box, position } of boxes) box.classList.toggle(DELETION, marked.has(position));
}

/** Labels every page box with the rotation the workflow's Rotate Pages steps give it. */
export function updateRotationPreview() {
  const boxes = boxFacts();
  const rotations = rotationByOriginalPage(getWorkflow(), boxes);
  for (const { box, original } of boxes) {
    const degrees = rotations.get(original);
    box.classList.toggle(ROTATION, degrees !== undefined);
    if (degrees === undefined) delete box.dataset.rotationLabel;
    else box.dataset.rotationLabel = `↻ ${degrees}°`;
  }
}

/**
 * Adds the Add Page step's pages to the editor as blank pages, one after
 * another, and records how many were added and their original numbers.
 * A count that is not a whole number from 1 to 100 adds nothing and says so.
 */
export async function createAutomationPages(id) {
  const step = findStep(id);
  if (!step) return false;
  // The same refusals as validation's, so a count the run would refuse adds nothing here either.
  const count = Number(step.config.count ?? ADD_PAGE_DEFAULTS.count);
  if (!Number.isInteger(count) || count < 1) {
    window.alert("Pages to add must be greater than 0");
    return false;
  }
  if (count > MAX_PAGES_TO_ADD) {
    window.alert(`Pages to add must be ${MAX_PAGES_TO_ADD} or fewer`);
    return false;
  }
  const added = [];
  for (let page = 0; page < count; page += 1) {
    // The operation answers the new page's original number; it reports its own failure.
    const original = await addBlankPage();
    if (!Number.isInteger(original)) break;
    added.push(original);
  }
  step.config.pagesCreated = added.length;
  step.config.addedPages = added;
  stepsChanged();
  updateDeletePageMarkers();
  updateRotationPreview();
  return added.length > 0;
}
