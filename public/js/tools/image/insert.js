// Putting a chosen picture on a page: 200 base px wide at the given corner,
// its height taken from the picture once it has loaded; and the node
// builder that rebuilds one from its record.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createImageRecord } from "../../elements/records.js";
import { currentZoom, pageKeyOf, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { imageGeometry } from "../../view/element-geometry.js";
import { attachPictureCompanions, createPictureNode, pictureLoaded } from "../pictures/picture-node.js";

/**
 * Inserts picture `dataUrl` on `pageBox` with its top-left corner at (x,
 * y) screen px relative to the page box, shown 200 × zoom px wide; once it
 * has loaded its record's height is the shown height ÷ zoom, an undo
 * snapshot is taken and the node is added and selected. Answers a promise
 * of the node; rejects when the picture cannot be decoded (nothing is
 * added then).
 */
export async function insertImage(dataUrl, pageBox, x, y) {
  const pageNum = pageKeyOf(pageBox);
  if (pageNum === null) throw new Error("The picture has no page to go on.");
  const zoom = currentZoom();
  const record = createImageRecord({ x: x / zoom, y: y / zoom, data: dataUrl });
  const node = createPictureNode("pdf-image", record, dataUrl, { left: x, top: y, width: record.width * zoom });
  node.style.visibility = "hidden";
  pageBox.appendChild(node);
  try {
    await pictureLoaded(node);
  } catch (error) {
    node.remove();
    throw error;
  }
  node.style.visibility = "";
  const shownHeight = node.getBoundingClientRect().height;
  record.height = shownHeight / zoom;
  node.style.height = `${shownHeight}px`;
  takeUndoSnapshot();
  if (!Array.isArray(elementMaps.images.get(pageNum))) elementMaps.images.set(pageNum, []);
  elementMaps.images.get(pageNum).push(record);
  attachPictureCompanions(node, "images", pageNum);
  selectElement(node);
  markDocumentChanged();
  return node;
}

/**
 * The node builder of "images": the record's picture at its place,
 * appended once loaded while the state is still the one it was built for.
 * Answers a promise of the node (null when dropped).
 */
export async function buildImageNode(record, { pageBox, originalPage, zoom, isCurrent }) {
  const node = createPictureNode("pdf-image", record, record.data, imageGeometry(record, zoom));
  await pictureLoaded(node);
  if (!isCurrent()) return null;
  pageBox.appendChild(node);
  attachPictureCompanions(node, "images", originalPage);
  return node;
}
