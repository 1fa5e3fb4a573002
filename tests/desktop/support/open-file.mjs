// Opening a document in the running program as a user does: New file, then
// the path in the page's hidden file input, as the system open panel fills it.
import { element } from "../thumbnail-pane.mjs";

/**
 * Clicks New file, puts `path` in the file input and waits until exactly
 * `pages` nodes match `selector` (the page boxes by default), the loading
 * overlay is hidden and `also` (a script expression, optional) is true.
 * `timeoutMs` is passed to session.waitFor as it is, which scales it.
 */
export async function openFile(session, path, { pages, selector = "#pdf-container .page", also, timeoutMs } = {}) {
  if (!Number.isInteger(pages)) throw new TypeError(`openFile needs the number of pages, got ${pages}`);
  await session.execute('document.getElementById("new-file-btn").click()');
  await session.command("POST", `/element/${await element(session, "#file-input")}/value`, { text: path });
  await session.waitFor(
    `return document.querySelectorAll(${JSON.stringify(selector)}).length === ${pages} &&
    getComputedStyle(document.getElementById("loading-overlay")).display === "none"${also ? ` && (${also})` : ""};`,
    { timeoutMs },
  );
}
