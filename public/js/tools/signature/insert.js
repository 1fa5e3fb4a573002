// Putting a signature on a page: the pad's trimmed picture at its size in
// CSS px, centred in the visible part of the page a third of the way down,
// kept inside the page; and the node builder that rebuilds one from its
// record.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createSignatureRecord } from "../../elements/records.js";
import { currentZoom, pageKeyOf, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { signatureGeometry } from "../../view/element-geometry.js";
import { attachPictureCompanions, createPictureNode, pictureLoaded } from "../pictures/picture-node.js";
import { signaturePlace, visiblePartOf } from "../pictures/placement.js";

const DEFAULT_SIZE = Object.freeze({ width: 150, height: 50 });

function signatureClass(record) {
  return record.isFreehand ? "freehand-image" : "signature-image";
}

/**
 * Inserts the signature picture `data` (a PNG data URL) on `pageBox` once
 * it has loaded: `width` × `height` base px (150 × 50 when absent), placed
 * as `signaturePlace` says (`x` and `y` are not used), after an undo
 * snapshot; selected. Answers a promise of the node; rejects when the
 * picture cannot be decoded (nothing is added then).
 * @param {string} data
 * @param {Element} pageBox
 * @param {number} [x]
 * @param {number} [y]
 * @param {number} [width]
 * @param {number} [height]
 */
export async function insertSignature(data, pageBox, x, y, width = DEFAULT_SIZE.width, height = DEFAULT_SIZE.height) {
  const pageNum = pageKeyOf(pageBox);
  if (pageNum === null) throw new Error("The signature has no page to go on.");
  const zoom = currentZoom();
  const size = { width: Number(width) || DEFAULT_SIZE.width, height: Number(height) || DEFAULT_SIZE.height };
  const shown = { width: size.width * zoom, height: size.height * zoom };
  const place = signaturePlace(
    visiblePartOf(pageBox),
    { width: pageBox.clientWidth, height: pageBox.clientHeight },
    shown,
  );
  const record = createSignatureRecord({ x: place.left / zoom, y: place.top / zoom, data, ...size });
  const node = createPictureNode("signature-image", record, data, { ...place, ...shown });
  await pictureLoaded(node);
  takeUndoSnapshot();
  if (!Array.isArray(elementMaps.signatures.get(pageNum))) elementMaps.signatures.set(pageNum, []);
  elementMaps.signatures.get(pageNum).push(record);
  pageBox.appendChild(node);
  attachPictureCompanions(node, "signatures", pageNum);
  selectElement(node);
  markDocumentChanged();
  return node;
}

/**
 * The node builder of "signatures": the record's picture at its place,
 * appended once loaded while the state is still the one it was built for.
 * Answers a promise of the node (null when dropped).
 */
export async function buildSignatureNode(record, { pageBox, originalPage, zoom, isCurrent }) {
  const node = createPictureNode(signatureClass(record), record, record.data, signatureGeometry(record, zoom));
  await pictureLoaded(node);
  if (!isCurrent()) return null;
  pageBox.appendChild(node);
  attachPictureCompanions(node, "signatures", originalPage);
  return node;
}
