// Injects a fake desktop host API object before any page script runs, the
// way the desktop program's user scripts do. Its `core.invoke` records every
// call in `window.__fakeHostCalls` and answers from a table of canned
// answers: {name: {result}} resolves, {name: {error}} rejects with the text.

const HOST_MEMBERS = [
  "app",
  "dpi",
  "event",
  "image",
  "menu",
  "mocks",
  "path",
  "tray",
  "webview",
  "webviewWindow",
  "window",
  "clipboardManager",
  "dialog",
  "fs",
  "process",
  "shell",
  "updater",
];

function installHost({ answers, members }) {
  const calls = [];
  window.__fakeHostCalls = calls;
  const host = {
    core: {
      invoke(name, args) {
        calls.push(args === undefined ? { name } : { name, args });
        const answer = answers[name];
        if (answer && "error" in answer) return Promise.reject(answer.error);
        return Promise.resolve(answer ? answer.result : null);
      },
    },
  };
  for (const member of members) host[member] = {};
  window.__QUILLSPAN_HOST__ = host;
}

/**
 * Makes every document the page loads see a host. `answers` maps command
 * names to {result} or {error}; commands not listed answer null.
 */
export async function installFakeHost(page, answers = {}) {
  await page.addInitScript(installHost, { answers, members: HOST_MEMBERS });
}

/** The host calls recorded so far, in order: [{name, args?}]. */
export function hostCalls(page) {
  return page.evaluate(() => window.__fakeHostCalls ?? []);
}
