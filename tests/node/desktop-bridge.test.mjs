// DesktopAPI against a fake host: every method sends its command with the
// arguments under the expected keys, and answers defaults without a host.
// The page's own classic script is run in a fresh context with a fake window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const SCRIPT_PATH = fileURLToPath(new URL("../../public/js/desktop-bridge.js", import.meta.url));
const source = readFileSync(SCRIPT_PATH, "utf8");

// Runs the bridge script in a context whose global object is the fake window.
function loadBridge(host) {
  const calls = [];
  const window = {};
  if (host !== undefined) window.__QUILLSPAN_HOST__ = host(calls);
  const context = vm.createContext(window);
  window.window = context;
  vm.runInContext(source, context, { filename: SCRIPT_PATH });
  return { window: context, calls };
}

// Objects made inside the context have that context's prototypes; compare
// their JSON form, which is also what the host's bridge receives.
const plain = (value) => JSON.parse(JSON.stringify(value));

function recordingHost(answer = (name) => ({ answeredBy: name })) {
  return (calls) => ({
    core: {
      invoke(...args) {
        calls.push(args);
        return Promise.resolve(answer(args[0]));
      },
    },
  });
}

const OPTIONS = { pdfPath: "/tmp/in.pdf", reason: "approval" };

// The open commands ask for the file's bytes as bytes.
const FOR_BYTES = { bytes: true };

// [method, arguments passed, command, arguments sent (absent = none), call options (absent = none)]
const COMMANDS = [
  ["openPdfDialog", [], "open_pdf_dialog", {}, FOR_BYTES],
  ["savePdfDialog", ["JVBERg==", "signed.pdf"], "save_pdf_dialog", { data: "JVBERg==", suggestedName: "signed.pdf" }],
  ["openImageDialog", [], "open_image_dialog", {}, FOR_BYTES],
  ["openFilesDialog", [], "open_files_dialog", {}, FOR_BYTES],
  ["openCertificateDialog", [], "open_certificate_dialog", {}, FOR_BYTES],
  [
    "saveFileDialog",
    ["QUJD", "out.csv", "CSV Files", ["csv"]],
    "save_file_dialog",
    { data: "QUJD", suggestedName: "out.csv", filterName: "CSV Files", extensions: ["csv"] },
  ],
  [
    "saveFileDialog",
    ["QUJD", "out.pdf"],
    "save_file_dialog",
    { data: "QUJD", suggestedName: "out.pdf", filterName: null, extensions: null },
  ],
  [
    "saveFileDialog",
    ["QUJD", "out.pdf", null, null],
    "save_file_dialog",
    { data: "QUJD", suggestedName: "out.pdf", filterName: null, extensions: null },
  ],
  ["signPdf", [OPTIONS], "sign_pdf", { options: OPTIONS }],
  ["isOcrAvailable", [], "is_ocr_available"],
  ["performOcr", ["iVBORw0K"], "perform_ocr", { imageData: "iVBORw0K", language: null }],
  ["performOcr", ["iVBORw0K", undefined], "perform_ocr", { imageData: "iVBORw0K", language: null }],
  ["performOcr", ["iVBORw0K", "eng"], "perform_ocr", { imageData: "iVBORw0K", language: "eng" }],
];

test("each method sends its command and named arguments, and returns the answer", async (t) => {
  for (const [method, args, command, sent, options] of COMMANDS) {
    await t.test(`${method}(${args.length} args)`, async () => {
      const { window, calls } = loadBridge(recordingHost());
      const answer = await window.DesktopAPI[method](...args);
      const expected = sent === undefined ? [command] : options ? [command, sent, options] : [command, sent];
      assert.deepEqual(plain(calls), [expected]);
      assert.equal(calls[0].length, expected.length);
      assert.deepEqual(answer, { answeredBy: command });
    });
  }
});

test("without a host nothing is sent and every method answers its default", async () => {
  const { window } = loadBridge(undefined);
  const api = window.DesktopAPI;
  assert.equal(window.isDesktopApp, false);
  assert.equal(api.available, false);
  const answers = {
    openPdfDialog: await api.openPdfDialog(),
    savePdfDialog: await api.savePdfDialog("AA==", "a.pdf"),
    openImageDialog: await api.openImageDialog(),
    openFilesDialog: await api.openFilesDialog(),
    openCertificateDialog: await api.openCertificateDialog(),
    saveFileDialog: await api.saveFileDialog("AA==", "a.pdf", "PDF Files", ["pdf"]),
    signPdf: await api.signPdf(OPTIONS),
    isOcrAvailable: await api.isOcrAvailable(),
    performOcr: await api.performOcr("AA=="),
  };
  assert.deepEqual(plain(answers), {
    openPdfDialog: null,
    savePdfDialog: null,
    openImageDialog: null,
    openFilesDialog: [],
    openCertificateDialog: null,
    saveFileDialog: null,
    signPdf: { success: false, error: "Not in desktop mode" },
    isOcrAvailable: { available: false },
    performOcr: { success: false, error: "Not in desktop mode" },
  });
});

test("a host that appears later does not change the flag", async () => {
  const { window } = loadBridge(undefined);
  window.__QUILLSPAN_HOST__ = recordingHost()([]);
  assert.equal(Reflect.set(window, "isDesktopApp", true), false);
  assert.equal(window.isDesktopApp, false);
  assert.equal(await window.DesktopAPI.openPdfDialog(), null);
});

test("the flag follows the host object's presence", () => {
  assert.equal(loadBridge(recordingHost()).window.isDesktopApp, true);
  assert.equal(loadBridge(() => null).window.isDesktopApp, false);
  assert.equal(loadBridge(() => ({ core: { invoke() {} } })).window.DesktopAPI.available, true);
});

test("a command's rejection reaches the caller unchanged", async () => {
  const refusal = "Command save_file_dialog not allowed by ACL";
  const { window } = loadBridge(() => ({ core: { invoke: () => Promise.reject(refusal) } }));
  await assert.rejects(window.DesktopAPI.saveFileDialog("AA==", "a.pdf"), (error) => error === refusal);
  const thrown = new Error("bridge down");
  const broken = loadBridge(() => ({
    core: {
      invoke: () => {
        throw thrown;
      },
    },
  }));
  await assert.rejects(broken.window.DesktopAPI.performOcr("AA=="), (error) => error === thrown);
});
