// A render after the load that did not finish within the page limit (the
// canvas render queue stops it): its page is failed like a page the load
// could not read, with the "error" state and a toast, and when the library's
// worker no longer answers it is replaced and the shown document opened
// again on the new one. During a load the build watches the worker itself.

import { isPageFailed, markPageFailed } from "../render/failed-pages.js";
import { markRenderState } from "../render/lazy-canvas.js";
import { onLateRender } from "../render/page-limit.js";
import { getCurrentPdf, getPagesLoading } from "../state/loaded-state.js";
import { announceFailedPage, workerAnswers } from "./build-pages.js";
import { reopenShownDocument } from "./load-pdf.js";

async function failLateRender(pageNumber) {
  if (!isPageFailed(pageNumber)) {
    markPageFailed(pageNumber);
    for (const box of document.querySelectorAll(`#pdf-container .page[data-original-page="${pageNumber}"]`)) {
      markRenderState(box, "error");
    }
    announceFailedPage(pageNumber);
  }
  const pdf = getCurrentPdf();
  if (!pdf || getPagesLoading() === true || (await workerAnswers(pdf))) return;
  if (getCurrentPdf() !== pdf) return;
  try {
    await reopenShownDocument();
  } catch (error) {
    console.error("The document could not be opened again on a new worker:", error);
  }
}

/** Fails every page whose render passes the page limit after the load (see the top of the module). */
export function installLateRenderHandling() {
  onLateRender((pageNumber) => {
    failLateRender(pageNumber);
  });
}
