// The failure path of the export: a refusal that a worker marks travels to
// the page as the engine's own sentence and is the alert's text, with
// "Nothing was saved."; a JavaScript error is only logged, and the alert
// is the generic one.
import { test } from "node:test";
import assert from "node:assert/strict";
import { redactRectangles } from "../../../public/js/export/redaction-boxes.js";
import { rewriteText } from "../../../public/js/export/text-removals.js";
import { runDownload } from "../../../public/js/export/download-button.js";
import { failureSentence } from "../../../public/js/export/failure-sentence.js";
import { useClassicGlobals } from "../../../public/js/wiring/classic-globals.js";

const SENTENCE = "Page 1 is unsupported: an inline image is only partly covered by a redaction box.";

// A worker that answers every request with `answer`.
function answeringWorker(answer) {
  const listeners = new Map();
  return {
    addEventListener: (type, listener) => listeners.set(type, listener),
    removeEventListener: (type) => listeners.delete(type),
    postMessage: () => queueMicrotask(() => listeners.get("message")?.({ data: answer })),
  };
}

async function redactionFailure(answer) {
  try {
    await redactRectangles(() => answeringWorker(answer), new ArrayBuffer(4), [], {
      engineMode: "next",
      availability: { rectRedact: true },
    });
  } catch (error) {
    return error;
  }
  throw new Error("the redaction was expected to fail");
}

// A page with the Download button, its toggle, and recorded alerts and notifications.
function fakePage() {
  const node = () => ({
    childNodes: [],
    dataset: {},
    disabled: false,
    style: {},
    replaceChildren() {},
    setAttribute() {},
    append() {},
    cloneNode() {
      return node();
    },
  });
  const elements = { "save-btn": node(), "dropdown-toggle": node() };
  const seen = { alerts: [], toasts: [] };
  const root = {
    document: { getElementById: (id) => elements[id], createElement: node, createTextNode: node },
    alert: (text) => seen.alerts.push(text),
    showToast: (text, kind, options) => seen.toasts.push({ text, kind, title: options?.title }),
  };
  return { root, seen };
}

test("a marked refusal reaches the page as its sentence; an unmarked failure has none", async () => {
  const refused = await redactionFailure({ type: "error", error: SENTENCE, refusal: true });
  assert.equal(refused.message, `Redaction Worker Error: ${SENTENCE}`);
  assert.equal(failureSentence(refused), SENTENCE);
  const crashed = await redactionFailure({ type: "error", error: "TypeError: a.b is not a function" });
  assert.equal(failureSentence(crashed), null);
  assert.equal(
    failureSentence(Object.assign(new Error("The document's catalog is damaged."), { name: "PdfEngineError" })),
    "The document's catalog is damaged.",
  );
});

test("the Download button alerts an engine's sentence and that nothing was saved, never a JavaScript error", async () => {
  const originalError = console.error;
  console.error = () => {};
  try {
    const cases = [
      [{ type: "error", error: SENTENCE, refusal: true }, `${SENTENCE} Nothing was saved.`],
      [
        { type: "error", error: "RangeError: Maximum call stack size exceeded" },
        "Failed to generate PDF. Please try again.",
      ],
    ];
    for (const [answer, alert] of cases) {
      const { root, seen } = fakePage();
      const failure = await redactionFailure(answer);
      // The page's notifications are the classic script's; the fake page's stand in for them.
      const classic = useClassicGlobals({ showToast: root.showToast });
      try {
        await runDownload({
          exportPdf: async () => {
            throw failure;
          },
          root,
        });
      } finally {
        useClassicGlobals(classic);
      }
      assert.deepEqual(seen.alerts, [alert]);
      // The sentence is told once: no notification repeats it.
      assert.deepEqual(seen.toasts, []);
    }
  } finally {
    console.error = originalError;
  }
});

async function textRewriteFailure(answer) {
  try {
    await rewriteText(answeringWorker(answer), new ArrayBuffer(4), [{ text: "Beweis", replacement: "" }], {
      engineMode: "next",
    });
  } catch (error) {
    return error;
  }
  throw new Error("the text rewrite was expected to fail");
}

test("a text-rewrite refusal, which a retry meets again, is alerted without asking for a retry", async () => {
  const originalError = console.error;
  console.error = () => {};
  const refusal = 'Match "Beweis" occurrence 2 could not be located in text zez-aduz can rewrite; nothing was changed.';
  try {
    const cases = [
      [{ type: "error", message: `Error: ${refusal}`, refusal: true }, /^[^]*"Beweis"[^]*Nothing was saved\.$/u, 0],
      [
        { type: "error", message: "Error: TypeError: x is undefined" },
        /^Failed to generate PDF\. Please try again\.$/u,
        0,
      ],
    ];
    for (const [answer, alert, toastCount] of cases) {
      const { root, seen } = fakePage();
      const failure = await textRewriteFailure(answer);
      const classic = useClassicGlobals({ showToast: root.showToast });
      try {
        await runDownload({
          exportPdf: async () => {
            throw failure;
          },
          root,
        });
      } finally {
        useClassicGlobals(classic);
      }
      assert.equal(seen.alerts.length, 1);
      assert.match(seen.alerts[0], alert);
      assert.doesNotMatch(seen.alerts[0], /zez-aduz|in text can/u);
      assert.equal(seen.toasts.length, toastCount);
    }
  } finally {
    console.error = originalError;
  }
});

test("a download started while the last one's outcome is still shown ends with the button's own label", async () => {
  const text = (value = "") => ({
    textContent: value,
    style: {},
    setAttribute() {},
    cloneNode: () => text(value),
  });
  const button = {
    childNodes: [text("Download")],
    dataset: { filename: "out.pdf" },
    disabled: false,
    replaceChildren(...nodes) {
      this.childNodes = nodes;
    },
  };
  const toggle = { disabled: false };
  const root = {
    document: {
      getElementById: (id) => ({ "save-btn": button, "dropdown-toggle": toggle })[id],
      createElement: () => text(),
      createTextNode: (value) => text(value),
    },
    alert() {},
    showToast() {},
  };
  const label = () => button.childNodes.map((node) => node.textContent).join("");
  const errors = [];
  const originalError = console.error;
  console.error = (...args) => errors.push(args.join(" "));
  try {
    await runDownload({
      exportPdf: async () => ({ bytes: new Uint8Array(1) }),
      save: async () => ({ saved: true }),
      root,
    });
  } finally {
    console.error = originalError;
  }
  assert.deepEqual(errors, []);
  assert.match(label(), /Downloaded!$/);
  // A document opened meanwhile enables the button while "Downloaded!" shows.
  button.disabled = false;
  await runDownload({ exportPdf: async () => ({ bytes: null }), root });
  assert.equal(label(), "Download");
  assert.equal(button.disabled, false);
});
