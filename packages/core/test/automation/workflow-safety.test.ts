// Import of an untrusted workflow file and export of one without secrets,
// against the editor's real step table and CSV reader.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import pdfLib from "pdf-lib-plus-encrypt";
import {
  createQuillspanWorkflow,
  parseQuillspanWorkflow,
  serializeQuillspanWorkflow,
} from "../../src/automation/workflow-core";
import {
  decodeStrictBase64,
  sanitizeImportedSteps,
  stepsForExport,
  type WorkflowStepTable,
} from "../../src/automation/workflow-safety";

// The page's own leaf modules (plain JavaScript, loaded by URL).
const pageModule = (name: string) => import(new URL(`../../../../public/js/automation/${name}`, import.meta.url).href);
const { getDefaultConfig, STEP_TYPES, isStepType } = await pageModule("step-types.js");
const { getDefaultConditionConfig } = await pageModule("conditions.js");
const { detectDelimiter, parseCSV, parseCSVLine, parseCSVLines } = await pageModule("csv.js");

const table: WorkflowStepTable = {
  isStepType,
  placesElements: (type: string) =>
    Boolean((STEP_TYPES as Record<string, { placesElements: boolean }>)[type]?.placesElements),
  defaultConfig: getDefaultConfig,
  defaultCondition: getDefaultConditionConfig,
};
const csv = { detectDelimiter, parseCSVLines, parseCSVLine };

const PNG_BYTES = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13];
const JPEG_BYTES = [0xff, 0xd8, 0xff, 0xe0, 0, 16];
const b64 = (bytes: number[] | Uint8Array) => Buffer.from(bytes).toString("base64");

/** Reads file text as the import does: JSON, the seven checks, then the safety rules. */
function importText(text: string) {
  return sanitizeImportedSteps(parseQuillspanWorkflow(JSON.parse(text)), table);
}
function importSteps(steps: unknown[]) {
  return importText(JSON.stringify({ format: "quillspan-workflow", version: 1, steps }));
}

describe("step types", () => {
  test("an unknown type refuses the file, naming the step", () => {
    assert.throws(
      () =>
        importSteps([
          { type: "flatten", config: {} },
          { type: "run-shell", config: {} },
        ]),
      { message: "Workflow step 2 has an unknown type." },
    );
    assert.throws(() => importSteps([{ type: "toString", config: {} }]), {
      message: "Workflow step 1 has an unknown type.",
    });
  });
});

describe("configuration fields", () => {
  test("keeps known fields of the default's JSON type and drops the rest", () => {
    const [step] = importSteps([
      {
        type: "add-text",
        config: {
          text: 42,
          fontSize: 20,
          bold: "yes",
          color: "#ff0000",
          onload: "alert(1)",
          page: 2,
          x: "5",
          variableName: "name",
        },
      },
    ]);
    assert.deepEqual(step.config, { fontSize: 20, color: "#ff0000", page: 2, variableName: "name" });
  });

  test("keeps the fields an Add Page step gains later, never its page bookkeeping", () => {
    const [step] = importSteps([
      { type: "add-page", config: { count: 2, position: "after", afterPage: 3, addedPages: [4, 5], pagesCreated: 2 } },
    ]);
    assert.deepEqual(step.config, { count: 2, position: "after", afterPage: 3 });
  });

  test("a condition keeps only its known fields", () => {
    const [step] = importSteps([
      {
        type: "flatten",
        config: { condition: { enabled: true, field: "page_count", value: "3", operator: 1, script: "x" } },
      },
    ]);
    assert.deepEqual(step.config, { condition: { enabled: true, field: "page_count", value: "3" } });
  });

  test("a __proto__ payload at any depth is harmless", () => {
    const text = `{"format":"quillspan-workflow","version":1,"steps":[{"type":"add-freehand","config":{
      "__proto__":{"polluted":true},"constructor":{"prototype":{"polluted":true}},
      "paths":[[{"x":1,"y":2,"__proto__":{"polluted":true},"prototype":3}]],
      "condition":{"enabled":true,"__proto__":{"polluted":true}}}}]}`;
    const [step] = importText(text);
    assert.equal(({} as Record<string, unknown>).polluted, undefined);
    assert.equal(Object.getPrototypeOf(step.config), Object.prototype);
    assert.equal((step.config as Record<string, unknown>).polluted, undefined);
    assert.deepEqual(step.config.paths, [[{ x: 1, y: 2 }]]);
    assert.equal(Object.getPrototypeOf((step.config.paths as Array<Array<object>>)[0][0]), Object.prototype);
    assert.deepEqual(step.config.condition, { enabled: true });
    assert.equal(Object.hasOwn(step.config, "constructor"), false);
  });

  test("nesting deeper than the bound is refused", () => {
    let deep: unknown = [];
    for (let level = 0; level < 100; level += 1) deep = [deep];
    assert.throws(() => importSteps([{ type: "add-freehand", config: { paths: deep } }]), {
      message: "Workflow file is nested too deeply.",
    });
  });
});

describe("step ids", () => {
  const cases: Array<[string, unknown, boolean]> = [
    ["a generated id", "step_1700000000000_abc123xyz", true],
    ["100 characters", "a".repeat(100), true],
    ["101 characters", "a".repeat(101), false],
    ["empty", "", false],
    ["a blank", "step 1", false],
    ["markup", "<img src=x onerror=alert(1)>", false],
    ["a quote", 'a"b', false],
    ["non-ASCII letters", "schritt_ä", false],
  ];
  for (const [name, id, kept] of cases) {
    test(`${name} is ${kept ? "kept" : "dropped"}`, () => {
      const [step] = importSteps([{ id, type: "flatten", config: {} }]);
      assert.equal(step.id, kept ? id : undefined);
    });
  }

  test("of two equal ids only the first is kept", () => {
    const steps = importSteps([
      { id: "dup", type: "flatten", config: {} },
      { id: "dup", type: "compress", config: {} },
    ]);
    assert.deepEqual(
      steps.map((step) => step.id),
      ["dup", undefined],
    );
  });
});

describe("pictures", () => {
  const cases: Array<[string, string | null, boolean]> = [
    ["a PNG data URL", `data:image/png;base64,${b64(PNG_BYTES)}`, true],
    ["a JPEG data URL", `data:image/jpeg;base64,${b64(JPEG_BYTES)}`, true],
    ["a GIF data URL", `data:image/gif;base64,${b64([0x47, 0x49, 0x46, 0x38])}`, false],
    ["an SVG data URL", `data:image/svg+xml;base64,${b64([...Buffer.from("<svg onload='x'/>")])}`, false],
    ["JPEG bytes labelled PNG", `data:image/png;base64,${b64(JPEG_BYTES)}`, false],
    ["a web address", "https://example.invalid/a.png", false],
    ["a script address", "javascript:alert(1)", false],
    [
      "base64 with a line break",
      `data:image/png;base64,${b64(PNG_BYTES).slice(0, 8)}\n${b64(PNG_BYTES).slice(8)}`,
      false,
    ],
    ["none", null, true],
  ];
  for (const [name, value, kept] of cases) {
    test(`${name} is ${kept ? "kept" : "dropped"} (image and signature)`, () => {
      const [image, signature] = importSteps([
        { type: "add-image", config: { imageData: value } },
        { type: "add-signature", config: { signatureData: value } },
      ]);
      assert.equal(image.config.imageData, kept ? value : null);
      assert.equal(signature.config.signatureData, kept ? value : null);
    });
  }
});

describe("strict base64", () => {
  const cases: Array<[string, number[] | null]> = [
    ["QUJD", [0x41, 0x42, 0x43]],
    ["QQ==", [0x41]],
    ["QUI=", [0x41, 0x42]],
    ["", []],
    ["QQ", null],
    ["QR==", null],
    ["QUJ=", null],
    ["QU JD", null],
    ["QUJD\n", null],
    ["QUJD====", null],
    ["QU-_", null],
  ];
  for (const [text, bytes] of cases) {
    test(JSON.stringify(text), () => {
      const decoded = decodeStrictBase64(text);
      assert.deepEqual(decoded === null ? null : [...decoded], bytes);
    });
  }
});

describe("merge files", () => {
  test("a PDF written as base64 reads back as the same bytes; and still opens as a PDF", async () => {
    const doc = await pdfLib.PDFDocument.create();
    doc.addPage([200, 100]);
    const bytes = await doc.save();
    const { steps } = stepsForExport(
      [
        {
          id: "m",
          type: "merge-pdfs",
          config: {
            ...getDefaultConfig("merge-pdfs"),
            files: [{ name: "a.pdf", type: "application/pdf", kind: "pdf", data: bytes }],
          },
        },
      ],
      csv,
    );
    const text = serializeQuillspanWorkflow(createQuillspanWorkflow(steps));
    const [step] = importText(text);
    const [file] = step.config.files as Array<{ data: Uint8Array; name: string }>;
    assert.ok(file.data instanceof Uint8Array);
    assert.deepEqual([...file.data], [...bytes]);
    assert.equal((await pdfLib.PDFDocument.load(file.data)).getPageCount(), 1);
  });

  test("files that are not a matching PDF or image, or not strict base64, are dropped", () => {
    const pdf = b64([...Buffer.from("%PDF-1.7\n")]);
    const files = [
      { name: "ok.pdf", type: "application/pdf", kind: "pdf", data: pdf },
      { name: "ok.png", type: "image/png", kind: "image", data: b64(PNG_BYTES) },
      { name: "png-as-pdf.pdf", type: "application/pdf", kind: "pdf", data: b64(PNG_BYTES) },
      { name: "a.gif", type: "image/gif", kind: "image", data: b64([0x47, 0x49, 0x46]) },
      { name: "loose.pdf", type: "application/pdf", kind: "pdf", data: `${pdf}\n` },
      { name: "bytes.pdf", type: "application/pdf", kind: "pdf", data: { 0: 37, 1: 80 } },
      { name: "wrong-kind.pdf", type: "application/pdf", kind: "image", data: pdf },
    ];
    const [step] = importSteps([{ type: "merge-pdfs", config: { files } }]);
    assert.deepEqual(
      (step.config.files as Array<{ name: string }>).map((file) => file.name),
      ["ok.pdf", "ok.png"],
    );
  });
});

describe("export", () => {
  test("leaves out secrets, page bookkeeping and placed elements", () => {
    const { steps } = stepsForExport(
      [
        { id: "p", type: "password", config: { password: "hunter2" }, elementIds: [] } as never,
        {
          id: "d",
          type: "digital-sign",
          config: { certType: "custom", certData: "MIIB", certPassword: "pw", reason: "ok" },
        },
        { id: "a", type: "add-page", config: { count: 1, addedPages: [3], pagesCreated: 1 } },
      ],
      csv,
    );
    const text = serializeQuillspanWorkflow(createQuillspanWorkflow(steps));
    for (const secret of ["hunter2", "MIIB", '"pw"', "addedPages", "pagesCreated", "elementIds"]) {
      assert.equal(text.includes(secret), false, `${secret} stays out of the file`);
    }
    assert.deepEqual(JSON.parse(text).steps[1].config, { certType: "custom", reason: "ok" });
  });

  const passwordCases: Array<[string, string, string, Record<string, string>[]]> = [
    [
      "comma separated, quoted values",
      "password",
      'name,pass,city\nAnn,s3cret,Oslo\n"Bo, Jr","p,""w","Rome\nnorth"\n',
      [
        { name: "Ann", pass: "", city: "Oslo" },
        { name: "Bo, Jr", pass: "", city: "Rome\nnorth" },
      ],
    ],
    [
      "semicolon separated, certificate password",
      "digital-sign",
      "name;pass;city\nAnn;s3cret;Oslo\nBo;p;w;Rome\n",
      [
        { name: "Ann", pass: "", city: "Oslo" },
        { name: "Bo", pass: "", city: "w" },
      ],
    ],
  ];
  for (const [name, type, csvData, rows] of passwordCases) {
    test(`a column that feeds a password is blanked, its header kept: ${name}`, () => {
      const field = type === "password" ? "password" : "certPassword";
      const { steps, blankedColumns } = stepsForExport(
        [
          { id: "v", type: "add-variables", config: { csvData } },
          { id: "s", type, config: { [field]: "x{{pass}}" } },
        ],
        csv,
      );
      const exported = steps[0].config as { csvData: string };
      assert.deepEqual(blankedColumns, ["pass"]);
      assert.deepEqual(parseCSV(exported.csvData), {
        headers: ["name", "pass", "city"],
        rows: rows.map((row) => Object.assign(Object.create(null), row)),
      });
      assert.equal(serializeQuillspanWorkflow(createQuillspanWorkflow(steps)).includes("s3cret"), false);
    });
  }

  test("without a password reference the CSV text is written as it is", () => {
    const csvData = "name,pass\nAnn,s3cret";
    const { steps, blankedColumns } = stepsForExport(
      [
        { id: "v", type: "add-variables", config: { csvData } },
        { id: "s", type: "password", config: { password: "fixed" } },
      ],
      csv,
    );
    assert.equal((steps[0].config as { csvData: string }).csvData, csvData);
    assert.deepEqual(blankedColumns, []);
  });
});
