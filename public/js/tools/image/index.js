// Entry of the image tool: its node builder for "images" (made when this
// module is imported), the Image button that opens the picture chooser, the
// insert of the chosen picture on the most visible page, and `insertImage`
// on window.

import { registerElementTool } from "../../elements/node-builders.js";
import { getCurrentPageNum } from "../../state/view-state.js";
import { getMostVisibleEditorPage } from "../../view/current-page.js";
import { pageBoxByNumber } from "../../view/page-area.js";
import { resetModes } from "../modes/reset.js";
import { picturePlace, visiblePartOf } from "../pictures/placement.js";
import { pictureFileToDataUrl } from "./decode.js";
import { buildImageNode, insertImage } from "./insert.js";
import { byIdOrNull } from "../../dom.js";
import { showToast } from "../../wiring/classic-globals.js";

export { insertImage, pictureFileToDataUrl };

registerElementTool("images", { buildNode: buildImageNode });

function targetPage() {
  return getMostVisibleEditorPage()?.page ?? pageBoxByNumber(getCurrentPageNum());
}

/** Inserts the picture `file` on the most visible page (else the current one); errors are shown, nothing is added then. */
export async function insertPictureFile(file) {
  const pageBox = targetPage();
  if (!pageBox || !file) return null;
  try {
    const dataUrl = await pictureFileToDataUrl(file);
    const { x, y } = picturePlace(visiblePartOf(pageBox));
    const node = await insertImage(dataUrl, pageBox, x, y);
    resetModes();
    return node;
  } catch (error) {
    console.warn("The picture could not be inserted:", error);
    showToast(error?.message ?? "The picture could not be inserted.", "error");
    return null;
  }
}

/** Binds the Image button and the picture chooser. */
export function installImage() {
  const input = byIdOrNull("image-input", HTMLInputElement);
  document.getElementById("image-mode")?.addEventListener("click", () => input?.click());
  input?.addEventListener("change", async () => {
    const [file] = input.files ?? [];
    await insertPictureFile(file);
    input.value = "";
  });
}

/**
 * `insertImage`, for the page's other scripts.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { insertImage } };
}
