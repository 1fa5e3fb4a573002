// Playwright fixtures of the page tests: one static server per worker, a
// `baseURL` pointing at it, test limits stretched on a slow machine, and a
// `pageProblems` list that collects console errors, uncaught exceptions, CSP
// violations and requests that fell back to the editor page (a wrong file
// name) for the page under test.
import { test as base, expect } from "@playwright/test";
import { FALLBACK_HEADER, startStaticServer } from "./static-server.mjs";
import { timeScale } from "../../support/timing.mjs";

function recordCspViolations() {
  window.__cspViolations = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    window.__cspViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
}

export const test = base.extend({
  // Every test's limit (the configured one or its spec's) stretched on a
  // slow or busy machine, so a test fails for what it checks, not for the
  // machine it runs on.
  stretchedTimeout: [
    // eslint-disable-next-line no-empty-pattern -- Playwright reads a fixture's dependencies from this pattern
    async ({}, use, testInfo) => {
      testInfo.setTimeout(Math.round(testInfo.timeout * timeScale()));
      await use();
    },
    { auto: true },
  ],

  staticServer: [
    // eslint-disable-next-line no-empty-pattern -- Playwright reads a fixture's dependencies from this pattern
    async ({}, use) => {
      const server = await startStaticServer();
      await use(server);
      await server.close();
    },
    { scope: "worker" },
  ],

  baseURL: async ({ staticServer }, use) => {
    await use(staticServer.origin);
  },

  pageProblems: async ({ page }, use) => {
    const problems = watchProblems(page);
    await page.addInitScript(recordCspViolations);
    await use(problems);
  },

  // One editor page a worker, opened once and handed to every test that asks
  // for it, for tests that only read what the start page shows: none may
  // change it (click, type, evaluate a write). Such tests sit in a describe
  // run in order (`mode: "default"`), so one worker takes them all and pays
  // for one load. `problems` collects the same reports as `pageProblems`.
  sharedEditor: [
    async ({ browser, staticServer }, use, workerInfo) => {
      const { viewport } = workerInfo.project.use;
      const context = await browser.newContext({ baseURL: staticServer.origin, viewport });
      const page = await context.newPage();
      const problems = watchProblems(page);
      await page.addInitScript(recordCspViolations);
      await openEditor(page);
      await use({ page, problems });
      await context.close();
    },
    // The configured test limit, stretched like the tests' own.
    { scope: "worker", timeout: Math.round(30_000 * timeScale()) },
  ],
});

/** The console errors and warnings, page errors, failed requests and fallbacks to the editor page of `page`. */
function watchProblems(page) {
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.headers()[FALLBACK_HEADER]) problems.push(`fell back to the editor page: ${response.url()}`);
  });
  return problems;
}

/** Opens the editor page and waits until every script has run. */
export async function openEditor(page) {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
}

export { expect };
