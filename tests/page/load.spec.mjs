// The editor page loads cleanly under the host's policy, in the head's order.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { contentSecurityPolicy } from "./support/static-server.mjs";

test("loads with no console error, CSP violation or missing file", async ({ page, pageProblems }) => {
  await openEditor(page);
  await page.waitForLoadState("networkidle");
  const violations = await page.evaluate(() => window.__cspViolations);
  expect(violations).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("serves the page with the configured policy", async ({ request }) => {
  const response = await request.get("/index.html");
  expect(response.headers()["content-security-policy"]).toBe(contentSecurityPolicy());
  expect(response.headers()["content-security-policy"]).toContain(
    "connect-src 'self' blob: https://app.quillspan.com https://staging.quillspan.com",
  );
});

test("head loads the shim, theme, libraries and style sheets in order", async ({ page }) => {
  await openEditor(page);
  const head = await page.evaluate(() =>
    [...document.head.children].map((node) => {
      if (node.localName === "script")
        return `script${node.defer ? " defer" : ""}${node.type === "module" ? " module" : ""} ${node.getAttribute("src")}`;
      if (node.localName === "link") return `link ${node.rel} ${node.getAttribute("href")}`;
      if (node.localName === "meta") return `meta ${node.name || "charset"}`;
      return node.id ? `${node.localName}#${node.id}` : node.localName;
    }),
  );
  const order = [
    "script /js/url-parse-shim.js",
    "meta viewport",
    "script /js/theme-boot.js",
    "link stylesheet /css/pdf_viewer.css",
    "script defer /js/pdf-lib-plus-encrypt.min.js?v=2026-04-06-1",
    "script defer /js/fontkit.umd.min.js",
    "script defer /js/docx.iife.js?v=9.5.1",
    "script defer /js/jszip.min.js?v=3.10.1",
    "script defer /pkijs-bundle.js",
    "link stylesheet /css/viewer.css",
    "link icon /favicon.svg",
    "title",
  ];
  expect(head.filter((entry) => order.includes(entry))).toEqual(order);
  // The rendering library is imported by the editor after the load event.
  expect(head.filter((entry) => entry.includes("/pdf.mjs"))).toEqual([]);
  const lastSheet = head.findLastIndex((entry) => entry.startsWith("link stylesheet"));
  expect(head.slice(lastSheet + 1)).toEqual(["style#dynamic-fonts", "style#highlight-selection-style"]);
  expect(await page.title()).toBe("Quillspan Editor");
});

test("libraries publish their globals and the shim answers null for bad input", async ({ page }) => {
  await openEditor(page);
  await page.waitForFunction(() => window.pdfjsLib !== undefined);
  const globals = await page.evaluate(() => ({
    PDFLib: typeof window.PDFLib?.PDFDocument,
    fontkit: typeof window.fontkit,
    docx: typeof window.docx?.Document,
    JSZip: typeof window.JSZip,
    pdfjsLib: typeof window.pdfjsLib?.getDocument,
    good: URL.parse("b/c", "https://example.test/a/")?.href,
    bad: URL.parse("not a url"),
  }));
  expect(globals).toEqual({
    PDFLib: "function",
    fontkit: "object",
    docx: "function",
    JSZip: "function",
    pdfjsLib: "function",
    good: "https://example.test/a/b/c",
    bad: null,
  });
});

test("a wrong script name falls back to the editor page with status 200", async ({ request }) => {
  const response = await request.get("/js/no-such-script.js?v=1");
  expect(response.status()).toBe(200);
  expect(response.headers()["content-type"]).toBe("text/javascript");
  expect(await response.text()).toContain("<title>Quillspan Editor</title>");
  const bare = await request.get("/");
  expect(bare.headers()["content-security-policy"]).toBe(contentSecurityPolicy());
});

test("the classic scripts declare the page-wide state before any module runs", async ({ page }) => {
  await page.addInitScript(() => {
    // Records what the first module sees of the classic scripts' globals.
    document.addEventListener("readystatechange", () => {
      if (document.readyState === "interactive") {
        window.__seenAtParseEnd = typeof showToast + " " + typeof DesktopAPI + " " + typeof isDesktopApp;
      }
    });
  });
  await openEditor(page);
  const state = await page.evaluate(() => ({
    seen: window.__seenAtParseEnd,
    values: [
      originalPDFFilename,
      automationWorkflow,
      automationMode,
      automationCSVData,
      placementMode,
      automationMarkupStepId,
      automationMarkupType,
      isGeneratingBatch,
      window.hasUnsavedChanges,
    ],
    onWindow: [
      "originalPDFFilename",
      "automationWorkflow",
      "isGeneratingBatch",
      "showToast",
      "DesktopAPI",
      "isDesktopApp",
      "closeModal",
    ].filter((name) => !(name in window)),
    forTests: ["applyTheme", "toggleToolbar", "resetEditor"].filter((name) => !(name in window.__QUILLSPAN_TEST__)),
    shorthands: [typeof window.querySelector, window.querySelectorAll(".toolbar").length],
  }));
  expect(state).toEqual({
    seen: "function object boolean",
    values: [null, [], false, null, null, null, null, false, false],
    onWindow: [],
    forTests: [],
    shorthands: ["function", 1],
  });
});

test("the page fetches its modules in a few requests: its first module, preloaded, and after the load event the editor", async ({
  page,
  pageProblems,
}) => {
  // Worker scripts are fetched too, but by the workers, not as page modules.
  await page.addInitScript(() => {
    const PageWorker = window.Worker;
    window.__workerScripts = [];
    window.Worker = class extends PageWorker {
      constructor(url, options) {
        window.__workerScripts.push(new URL(url, location.href).href);
        super(url, options);
      }
    };
  });
  await openEditor(page);
  await page.waitForLoadState("networkidle");
  const { preloads, inBody, fetched, early, entries } = await page.evaluate(() => {
    const href = (node) => new URL(node.getAttribute("href"), location.href).href;
    const classic = new Set(
      Array.from(document.querySelectorAll("script[src]:not([type=module])"), (node) => node.src),
    );
    // The head's library loaders fetch their libraries as text.
    const modules = performance
      .getEntriesByType("resource")
      .filter((entry) => entry.initiatorType !== "fetch" && entry.initiatorType !== "xmlhttprequest")
      .filter((entry) => entry.name.startsWith(location.origin) && /\.m?js$/.test(new URL(entry.name).pathname))
      .filter((entry) => !classic.has(entry.name) && !window.__workerScripts.includes(entry.name));
    const loaded = performance.getEntriesByType("navigation")[0].loadEventStart;
    return {
      preloads: Array.from(document.head.querySelectorAll("link[rel=modulepreload]"), href),
      inBody: document.body.querySelectorAll("link[rel=modulepreload]").length,
      fetched: modules.map((entry) => entry.name),
      early: modules.filter((entry) => entry.startTime < loaded).map((entry) => entry.name),
      entries: Array.from(document.querySelectorAll("script[type=module][src]"), (node) => node.src),
    };
  });
  expect(inBody).toBe(0);
  expect(new Set(preloads).size).toBe(preloads.length);
  // The editor's own modules arrive inside two bundles: the page's first
  // module, and /js/editor.js, which it imports after the load event with
  // the rendering library and the engine helpers; none of the ~200 module
  // files under /js/ is fetched.
  const origin = new URL(page.url()).origin;
  expect(entries).toEqual([`${origin}/js/start-up.js`]);
  expect(fetched.filter((name) => name.startsWith(`${origin}/js/`))).toEqual([
    `${origin}/js/start-up.js`,
    `${origin}/js/editor.js`,
  ]);
  expect(fetched).toContain(`${origin}/pdf.mjs`);
  expect(fetched.length).toBeLessThanOrEqual(5);
  // Before the load event the page fetches its first module only.
  expect(early).toEqual([`${origin}/js/start-up.js`]);
  // A module the staging missed, or one imported under another query
  // string, would be fetched before the load event without a preload of
  // its own URL.
  expect(early.filter((name) => !preloads.includes(name))).toEqual([]);
  // And each preload names a module the page really runs (a wrong name
  // would fall back to the editor page, which pageProblems reports).
  expect(preloads.filter((name) => !fetched.includes(name) && !entries.includes(name))).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("a module imported by its URL is the instance the page runs", async ({ page }) => {
  await openEditor(page);
  const seen = await page.evaluate(async () => {
    const staged = await (await fetch("/js/state/view-state.js")).text();
    const viewState = await import("/js/state/view-state.js");
    const { isHookProvided } = await import("/js/wiring/hooks.js");
    const { START_UP_ORDER } = await import("/js/editor.js");
    const before = viewState.getCurrentZoom();
    window.currentZoom = 1.75;
    const ownerSaw = viewState.getCurrentZoom();
    viewState.setCurrentZoom(before);
    return {
      reexports: /export \{[^}]+\} from "\/js\/editor\.js"/.test(staged),
      ownerSaw,
      restored: window.currentZoom === before,
      // A second instance of the hooks module would have no providers.
      provided: isHookProvided("setDocumentToolsEnabled"),
      // The entry's own exports come out of the bundle too.
      installers: START_UP_ORDER.length > 0 && START_UP_ORDER.every(([, install]) => typeof install === "function"),
    };
  });
  expect(seen).toEqual({ reexports: true, ownerSaw: 1.75, restored: true, provided: true, installers: true });
});

test("a head library is fetched on the first read of its global, once, and pdf-lib once the page is idle", async ({
  page,
  pageProblems,
}) => {
  await openEditor(page);
  const lazyFetches = () =>
    page.evaluate(() =>
      performance
        .getEntriesByType("resource")
        .map((entry) => new URL(entry.name).pathname)
        .filter((path) => path.startsWith("/lib/lazy/"))
        .sort(),
    );
  // pdf-lib arrives when the page is idle after its load event (at the latest 1.5 s).
  await expect.poll(lazyFetches, { timeout: 10_000 }).toEqual(["/lib/lazy/pdf-lib-plus-encrypt.min.js"]);
  expect(await page.evaluate(() => typeof window.PDFLib.PDFDocument.create)).toBe("function");
  expect(
    await page.evaluate(() => {
      const first = window.docx;
      return first === window.docx && typeof first.Document;
    }),
  ).toBe("function");
  expect(await lazyFetches()).toEqual(["/lib/lazy/docx.iife.js", "/lib/lazy/pdf-lib-plus-encrypt.min.js"]);
  expect(pageProblems).toEqual([]);
});
