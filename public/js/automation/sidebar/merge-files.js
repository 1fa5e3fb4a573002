// The Merge PDFs step's files: which chosen files are accepted and as what,
// and the list operations. An entry keeps the chosen file itself (a Blob)
// as its data: undo snapshots pass Blobs by reference, so a large file is
// never copied byte by byte, and the run reads its bytes when it merges.

import { findStep } from "./workflow.js";
import { panelChanged, updateStep } from "./step-store.js";

/** The kind of a chosen file: "pdf", "image" (PNG or JPEG) or null when it cannot be merged. */
export function mergeFileKind(file) {
  const type = String(file?.type ?? "").toLowerCase();
  const name = String(file?.name ?? "").toLowerCase();
  if (type === "application/pdf" || name.endsWith(".pdf")) return "pdf";
  if (type === "image/png" || name.endsWith(".png")) return "image";
  if (type === "image/jpeg" || type === "image/jpg" || name.endsWith(".jpg") || name.endsWith(".jpeg")) return "image";
  return null;
}

/** A `MergeFileEntry` for an accepted file: its name, media type, kind and the file as data. */
export function mergeFileEntry(file, kind) {
  return { name: String(file.name ?? ""), type: String(file.type ?? ""), kind, data: file };
}

/** `files` with the entry at `index` moved one place up (direction -1) or down (+1), not past the ends. */
export function movedFiles(files, index, direction) {
  const target = index + (direction < 0 ? -1 : 1);
  if (!Number.isInteger(index) || index < 0 || index >= files.length || target < 0 || target >= files.length)
    return files;
  const moved = [...files];
  [moved[index], moved[target]] = [moved[target], moved[index]];
  return moved;
}

function filesOf(step) {
  return Array.isArray(step?.config?.files) ? step.config.files : [];
}

function setFiles(id, files) {
  updateStep(id, { files });
  panelChanged(id);
}

/**
 * Adds every PDF, PNG and JPEG chosen in `fileInput` to the step's files,
 * in order; any other file is refused with an alert naming it. The choice
 * is cleared afterwards.
 */
export function handleMergeFilesUpload(id, fileInput) {
  const step = findStep(id);
  const chosen = [...(fileInput?.files ?? [])];
  if (fileInput) fileInput.value = "";
  if (!step) return;
  const added = [];
  for (const file of chosen) {
    const kind = mergeFileKind(file);
    if (kind) added.push(mergeFileEntry(file, kind));
    else window.alert(`Unsupported file type: ${file?.name || "file"}`);
  }
  if (added.length > 0) setFiles(id, [...filesOf(step), ...added]);
}

/** Moves the step's file at `index` one place up (-1) or down (+1). */
export function moveMergeFile(id, index, direction) {
  const step = findStep(id);
  if (!step) return;
  const files = filesOf(step);
  const moved = movedFiles(files, index, direction);
  if (moved !== files) setFiles(id, moved);
}

/** Removes the step's file at `index`. */
export function removeMergeFile(id, index) {
  const step = findStep(id);
  const files = filesOf(step);
  if (!step || index < 0 || index >= files.length) return;
  setFiles(
    id,
    files.filter((_, position) => position !== index),
  );
}

/** Removes every file of the step. */
export function clearMergeFiles(id) {
  if (findStep(id)) setFiles(id, []);
}
