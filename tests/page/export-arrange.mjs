// Sets the page order and the user rotations the way the page holds them,
// for the export tests of the page and of the desktop program. It runs
// inside the page (its source is handed to the browser), so it imports
// nothing and uses only the page's globals.
//
// Until the thumbnails exist, it builds the thumbnails (`.preview-item`
// with `data-page-num` and `data-original-page`) in the order asked, moves
// and removes the page boxes to match, and stores the user rotations in
// `pageRotations`; the page operations will do exactly this, and the tests
// will then switch to them.

/**
 * Shows the original pages `order` in that order (the others deleted) and
 * stores `rotations` ({original: degrees}) as user rotations. Any change of
 * order, a deletion or a rotation marks the document changed.
 */
export function arrangePagesInPage([order, rotations]) {
  const container = document.getElementById("pdf-container");
  const boxes = new Map([...container.querySelectorAll(".page")].map((box) => [Number(box.dataset.originalPage), box]));
  const changed = order.length !== boxes.size || order.some((original, index) => original !== index + 1) ||
    Object.keys(rotations).length > 0;
  for (const [original, box] of boxes) if (!order.includes(original)) box.remove();
  const pane = document.getElementById("preview-pane");
  pane.querySelectorAll(".preview-item").forEach((item) => item.remove());
  const items = order.map((original, index) => {
    const box = boxes.get(original);
    box.dataset.pageNum = String(index + 1);
    container.appendChild(box);
    const item = document.createElement("div");
    item.className = "preview-item";
    item.dataset.pageNum = String(index + 1);
    item.dataset.originalPage = String(original);
    pane.appendChild(item);
    return item;
  });
  const descriptor = Object.getOwnPropertyDescriptor(window, "previewItems");
  if (!descriptor || "value" in descriptor) window.previewItems = items;
  for (const [original, degrees] of Object.entries(rotations)) window.pageRotations.set(Number(original), degrees);
  if (changed) window.hasUnsavedChanges = true;
}
