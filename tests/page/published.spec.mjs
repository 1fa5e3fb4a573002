// The names the page publishes on window, checked against the contract
// table after load: each is there with its kind (on the window, or under the
// test object for what only the tests read), live properties show the
// owner's own variable in both directions, features not built yet are
// absent, nothing unlisted is published on either and every hook has its
// provider.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, waitForPages } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";

// Globals of the libraries the page loads and of the test fixtures.
const LIBRARY_GLOBALS = [
  "PDFLib",
  "fontkit",
  "regeneratorRuntime",
  "docx",
  "JSZip",
  "setImmediate",
  "clearImmediate",
  "PKIBundle",
  "pkijs",
  "asn1js",
  "pdfjsLib",
  "_pdfjsTestingUtils",
  "__cspViolations",
];

// Written through the window (or the test object), read through the owner module, and back.
const LIVE_PROBES = [
  ["currentZoom", "/js/state/view-state.js", "getCurrentZoom", "setCurrentZoom", 2.5],
  ["__QUILLSPAN_TEST__.currentPageNum", "/js/state/view-state.js", "getCurrentPageNum", "setCurrentPageNum", 3],
  ["hasUnsavedChanges", "/js/elements/editor-state.js", "getHasUnsavedChanges", "setHasUnsavedChanges", true],
  ["isPasswordProtected", "/js/export/password-dialog.js", "getIsPasswordProtected", "setIsPasswordProtected", true],
  [
    "originalPDFFilename",
    "/js/state/document-name.js",
    "getOriginalPDFFilename",
    "setOriginalPDFFilename",
    "probe.pdf",
  ],
];

async function checkContract(page) {
  return page.evaluate(async (libraries) => {
    const { PUBLISHED_NAMES, isLater } = await import("/js/wiring/published.js");
    const problems = [];
    // Answers {value}: an async function would unwrap a promise value.
    const resolveSource = async (source) => {
      const [path, chain] = source.split(":");
      let value = await import(`/js/${path}`);
      for (const step of chain.split(".")) value = step.endsWith("()") ? value[step.slice(0, -2)]() : value[step];
      return { value };
    };
    const tests = window.__QUILLSPAN_TEST__;
    if (!tests || typeof tests !== "object") return ["__QUILLSPAN_TEST__: missing"];
    for (const row of PUBLISHED_NAMES) {
      const home = row.scope === "test" ? tests : window;
      const descriptor = Object.getOwnPropertyDescriptor(home, row.name);
      if (row.scope === "test" && Object.hasOwn(window, row.name))
        problems.push(`${row.name}: on the window, listed for the tests`);
      if (isLater(row)) {
        if (descriptor) problems.push(`${row.name}: published, but listed as ${row.owner}`);
        continue;
      }
      if (!descriptor) {
        if (!row.lazy) problems.push(`${row.name}: missing (${row.owner})`);
        continue;
      }
      const live = typeof descriptor.get === "function";
      const kind = live ? "live" : typeof home[row.name] === "function" ? "function" : "value";
      if (kind !== row.kind) problems.push(`${row.name}: a ${kind}, listed as a ${row.kind}`);
      if (row.source && !Object.is((await resolveSource(row.source)).value, home[row.name])) {
        problems.push(`${row.name}: not the value of ${row.source}`);
      }
    }
    const listed = new Set(PUBLISHED_NAMES.filter((row) => row.scope === "window").map((row) => row.name));
    const forTests = new Set(PUBLISHED_NAMES.filter((row) => row.scope === "test").map((row) => row.name));
    for (const name of Object.getOwnPropertyNames(tests)) {
      if (!forTests.has(name)) problems.push(`${name}: under the test object, not listed for the tests`);
    }
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const blank = new Set(Object.getOwnPropertyNames(frame.contentWindow));
    frame.remove();
    for (const name of Object.getOwnPropertyNames(window)) {
      if (!blank.has(name) && !listed.has(name) && !libraries.includes(name))
        problems.push(`${name}: published, not listed`);
    }
    return problems;
  }, LIBRARY_GLOBALS);
}

test("every listed name is published with its kind and nothing unlisted is, at start and with a document", async ({
  page,
  pageProblems,
}) => {
  await openEditor(page);
  expect(await checkContract(page)).toEqual([]);
  await chooseFiles(page, [await sheetsPath(2)]);
  await waitForPages(page, 2);
  // What the first load makes is checked from now on.
  expect(await page.evaluate(() => window.__marramPagesLoading)).toBe(false);
  expect(await checkContract(page)).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("live properties read and write the owner's variable", async ({ page }) => {
  await openEditor(page);
  const seen = await page.evaluate(async (probes) => {
    const results = [];
    for (const [where, path, getter, setter, probe] of probes) {
      const steps = where.split(".");
      const name = steps.pop();
      const home = steps.reduce((object, step) => object[step], window);
      const owner = await import(path);
      const before = owner[getter]();
      home[name] = probe;
      const ownerSaw = owner[getter]();
      owner[setter](before);
      results.push([where, ownerSaw, home[name] === before]);
    }
    return results;
  }, LIVE_PROBES);
  expect(seen).toEqual(LIVE_PROBES.map(([name, , , , probe]) => [name, probe, true]));
});

test("every hook has its provider once the page has started", async ({ page }) => {
  await openEditor(page);
  const missing = await page.evaluate(async () => {
    const { HOOK_PROVIDERS, isHookProvided } = await import("/js/wiring/hooks.js");
    return Object.keys(HOOK_PROVIDERS).filter((name) => !isHookProvided(name));
  });
  expect(missing).toEqual([]);
});
