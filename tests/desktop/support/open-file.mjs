// Opening a document in the running program as a user does: New file, then
// the path in the page's hidden file input, as the system open panel fills it.

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

/**
 * Clicks New file, puts `path` in the file input and waits until exactly
 * `pages` nodes match `selector` (the page boxes by default), the loading
 * overlay is hidden and `also` (a script expression, optional) is true.
 * `timeoutMs` is passed to session.waitFor as it is, which scales it.
 */
export async function openFile(session, path, { pages, selector = "#pdf-container .page", also, timeoutMs } = {}) {
  if (!Number.isInteger(pages)) throw new TypeError(`openFile needs the number of pages, got ${pages}`);
  await session.execute('document.getElementById("new-file-btn").click()');
  const input = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
  await session.command("POST", `/element/${input[ELEMENT_KEY]}/value`, { text: path });
  await session.waitFor(`return document.querySelectorAll(${JSON.stringify(selector)}).length === ${pages} &&
    getComputedStyle(document.getElementById("loading-overlay")).display === "none"${also ? ` && (${also})` : ""};`,
  { timeoutMs });
}
