// Deleting elements: the × button beside each element, the Delete key and
// the context menu for the selected element, and a multiple selection at
// once. Every delete takes one undo snapshot before it changes a map and
// removes the record, so the export no longer draws the element.

import { getSelectedElement, markDocumentChanged } from "../elements/editor-state.js";
import { elementMaps } from "../elements/element-maps.js";
import {
  elementMapNameOf,
  findAutomationStepIdForElement,
  originalPageOf,
  recordIdOf,
} from "../elements/element-kind.js";
import { OWN_DELETE_MAP_BY_CLASS, firstClassMatch } from "../elements/kinds.js";
import { registeredToolPart, requireToolPart } from "../elements/node-builders.js";
import { removeElementNode } from "../history/rerender.js";
import { saveUndoState } from "../history/undo-state.js";
import { forgetAutomationElement, redrawStepList } from "./automation-links.js";
import { createDeleteButton } from "../interaction/handles.js";
import { selectedElements } from "../interaction/gesture-state.js";
import { clearMultiSelection, selectElement } from "../interaction/selection.js";

// Undo replaces map objects; a button bound to a map keeps working by
// binding to the map's name.
function mapNameFor(map) {
  if (typeof map === "string") return Object.hasOwn(elementMaps, map) ? map : null;
  return Object.keys(elementMaps).find((name) => elementMaps[name] === map) ?? null;
}

/** Removes the record of `node` from list `mapName` of page `pageNum`; answers whether it was there. */
function removeRecord(mapName, pageNum, node) {
  const records = elementMaps[mapName]?.get(pageNum);
  if (!Array.isArray(records)) return false;
  const id = String(recordIdOf(node));
  const index = records.findIndex((record) => String(record.id) === id);
  if (index < 0) return false;
  records.splice(index, 1);
  return true;
}

// The owner is looked up before the record goes, since it may be named there.
function ownerOf(node, pageNum) {
  return findAutomationStepIdForElement(node, pageNum);
}

/**
 * Binds the × button of `node` to `map` (a map or its name) and page
 * `pageNum`: the button is replaced by a clone (dropping earlier handlers)
 * whose click takes an undo snapshot, removes the record and the node with
 * its companions, clears the selection when it was selected, and takes the
 * id off its owning step. A record not found removes nothing. A node
 * without a button logs a warning.
 */
export function attachDeleteButtonListener(node, map, pageNum) {
  const button = node?.deleteBtn;
  if (!button) {
    console.warn("attachDeleteButtonListener: the element has no delete button");
    return;
  }
  const mapName = mapNameFor(map);
  const fresh = button.cloneNode(true);
  button.replaceWith(fresh);
  node.deleteBtn = fresh;
  fresh.addEventListener("click", (event) => {
    event.stopPropagation();
    const records = elementMaps[mapName]?.get(pageNum);
    const id = String(recordIdOf(node));
    if (!Array.isArray(records) || !records.some((record) => String(record.id) === id)) return;
    const owner = ownerOf(node, pageNum);
    saveUndoState();
    removeRecord(mapName, pageNum, node);
    if (getSelectedElement() === node) selectElement(null);
    removeElementNode(node);
    markDocumentChanged();
    if (forgetAutomationElement(owner, node.dataset.elementId)) redrawStepList();
  });
}

// The shared delete path of the kinds found by the node rule: the record
// leaves map `mapName`, the node goes with its companions, and its owner
// loses the id.
const removeThroughRule = (mapName) => (node, pageNum) => {
  const owner = ownerOf(node, pageNum);
  removeRecord(mapName, pageNum, node);
  removeElementNode(node);
  if (forgetAutomationElement(owner, node.dataset.elementId)) redrawStepList();
};

/**
 * The delete path `(node, pageNum)` of the kind of `node`: the one its tool
 * registered, else the shared one of the node rule; null for a node of no
 * kind. Throws for a kind outside the node rule (markup) whose tool
 * registered none.
 */
export function deletePathOf(node) {
  const ruleMap = elementMapNameOf(node);
  const mapName = ruleMap ?? firstClassMatch(OWN_DELETE_MAP_BY_CLASS, node);
  if (!mapName) return null;
  if (!ruleMap) return requireToolPart(mapName, "deleteNode");
  return registeredToolPart(mapName, "deleteNode") ?? removeThroughRule(mapName);
}

/**
 * Deletes `node` (the single selection) after one undo snapshot, through
 * its kind's delete path (markup through the one its tool registers).
 * Answers whether anything was deleted (false for a node of no known
 * kind); throws, before any change, when its kind has no delete path.
 */
export function deleteElementNode(node) {
  const remove = deletePathOf(node);
  if (!remove) return false;
  saveUndoState();
  remove(node, originalPageOf(node));
  selectElement(null);
  markDocumentChanged();
  return true;
}

/** Deletes the selected element (the context menu's Delete); answers whether it did. */
export function deleteSelectedElement() {
  const node = getSelectedElement();
  return node ? deleteElementNode(node) : false;
}

/** The nodes of the multiple selection, as a new list. */
export function multipleSelection() {
  return [...selectedElements];
}

/**
 * Deletes every member of the multiple selection after one undo snapshot
 * (records, nodes and companions, owners' ids), then empties the
 * selection. Without a multiple selection it deletes the single selection
 * the same way. Answers whether anything was deleted.
 */
export function deleteSelectedElements() {
  const members = multipleSelection().filter((node) => node.isConnected);
  if (members.length === 0) {
    const node = getSelectedElement();
    return node ? deleteElementNode(node) : false;
  }
  saveUndoState();
  let owned = false;
  for (const node of members) {
    const pageNum = originalPageOf(node);
    const mapName = elementMapNameOf(node);
    const owner = ownerOf(node, pageNum);
    if (mapName) removeRecord(mapName, pageNum, node);
    removeElementNode(node);
    owned = forgetAutomationElement(owner, node.dataset.elementId) || owned;
  }
  clearMultiSelection();
  selectElement(null);
  markDocumentChanged();
  if (owned) redrawStepList();
  return true;
}

export { createDeleteButton };
