// Undo snapshots: what one undo or redo state holds, and the differences
// a restore applies between the state shown and a snapshot. No DOM, no
// window: it imports only the copying helper and the kind table.

import { SNAPSHOT_MAP_NAMES } from "../elements/kinds.js";
import { cloneElementMap, cloneRecordData } from "./clone.js";

/**
 * A snapshot of the editor: copies of the snapshot maps (records own their
 * objects and arrays, strings such as image data are shared), the original
 * page numbers in on-screen order, the user rotations as [page, degrees]
 * pairs and a copy of the automation step list (empty when there is none).
 * `maps` is an object of Maps by name; a missing map is copied as empty.
 */
export function buildSnapshot({ maps, pageOriginalNumbers = [], pageRotations = new Map(), automationWorkflow }) {
  const snapshot = {};
  for (const name of SNAPSHOT_MAP_NAMES) snapshot[name] = cloneElementMap(maps[name] ?? new Map());
  snapshot.pageOriginalNumbers = [...pageOriginalNumbers];
  snapshot.pageRotations = [...pageRotations.entries()].map(([page, degrees]) => [page, degrees]);
  snapshot.automationWorkflow = Array.isArray(automationWorkflow) ? cloneRecordData(automationWorkflow) : [];
  return snapshot;
}

/**
 * The maps a restore puts in place, as {name: Map}: fresh copies of the
 * snapshot's. A map the snapshot lacks (`drawings`, `tables` and `shapes`
 * in snapshots older than those kinds) becomes an empty map, except
 * `whitedOutSpans`, answered only when the snapshot holds it (a snapshot
 * without it leaves the edited spans alone).
 */
export function mapsToRestore(snapshot) {
  const restored = {};
  for (const name of SNAPSHOT_MAP_NAMES) {
    const map = snapshot[name];
    if (map instanceof Map) restored[name] = cloneElementMap(map);
    else if (name !== "whitedOutSpans") restored[name] = new Map();
  }
  return restored;
}

/**
 * The page changes between the pages shown (`current`, original numbers)
 * and a snapshot's `target` order (the current pages when it has none):
 * {target, bringBack: in target but not shown, remove: shown but not in target}.
 */
export function pageChanges(current, target) {
  const order = Array.isArray(target) ? target : current;
  const shown = new Set(current);
  const wanted = new Set(order);
  return {
    target: [...order],
    bringBack: order.filter((page) => !shown.has(page)),
    remove: current.filter((page) => !wanted.has(page)),
  };
}

/**
 * The rotations a restore sets: for every page named in `current` (a Map of
 * page → degrees) or in the snapshot's `pairs` whose angle differs, the pair
 * [page, snapshot degrees or 0]. Null pairs (an older snapshot) set nothing.
 */
export function rotationChanges(current, pairs) {
  if (!Array.isArray(pairs)) return [];
  const wanted = new Map(pairs);
  const pages = [...new Set([...current.keys(), ...wanted.keys()])];
  return pages
    .map((page) => [page, wanted.get(page) ?? 0])
    .filter(([page, degrees]) => (current.get(page) ?? 0) !== degrees);
}

/**
 * Gives every step of `steps` whose id the snapshot's `savedSteps` lists a
 * copy of the saved `elementIds` (empty when absent); other steps keep
 * theirs. Changes `steps` in place and answers whether any step changed.
 */
export function restoreStepElementIds(steps, savedSteps) {
  if (!Array.isArray(steps) || !Array.isArray(savedSteps)) return false;
  const saved = new Map(savedSteps.filter((step) => step?.id != null).map((step) => [step.id, step]));
  let changed = false;
  for (const step of steps) {
    if (!saved.has(step?.id)) continue;
    const ids = saved.get(step.id).elementIds;
    step.elementIds = Array.isArray(ids) ? [...ids] : [];
    changed = true;
  }
  return changed;
}
