import assert from "node:assert/strict";
import { test } from "node:test";
import {
  buildCompressionEngineReport,
  buildRedactionEngineReport,
  buildTextRewriteEngineReport,
  type EngineCallOutcome,
} from "../../../src/zez-aduz/contracts/engine-report";

const TIMING = { createdAt: "2026-12-16T00:00:00.000Z", durationMs: 17 };
const OK: EngineCallOutcome = { status: "ok", engineUsed: "zez-aduz-rect-redact", outputBytes: 900, warnings: ["w1"] };
const FAILED: EngineCallOutcome = { status: "error", error: "Missing PDF data or rectangles." };

// Each worker writes its fields in its own order; these lists are the
// orders the workers are required to keep, written out independently.
test("the text-rewrite report writes its fields in its order", () => {
  const ok = buildTextRewriteEngineReport({ inputBytes: 1000, textCount: 2, replacementCount: 2 }, TIMING, {
    status: "ok",
    engineUsed: "zez-aduz-text-rewrite",
    outputBytes: 800,
    warnings: ["a"],
    fallbackReason: "why",
  });
  assert.deepEqual(Object.keys(ok), [
    "source",
    "createdAt",
    "operation",
    "inputBytes",
    "textCount",
    "replacementCount",
    "requestedMode",
    "engineUsed",
    "fallbackReason",
    "durationMs",
    "outputBytes",
    "warnings",
    "status",
  ]);
  assert.deepEqual(Object.values(ok), [
    "staging-pdf-worker",
    TIMING.createdAt,
    "textRewrite",
    1000,
    2,
    2,
    "next",
    "zez-aduz-text-rewrite",
    "why",
    17,
    800,
    ["a"],
    "ok",
  ]);
  const failed = buildTextRewriteEngineReport({ inputBytes: 1000, textCount: 1, replacementCount: 0 }, TIMING, {
    status: "error",
    error: "No valid text to redact provided.",
  });
  assert.deepEqual(Object.entries(failed), [
    ["source", "staging-pdf-worker"],
    ["createdAt", TIMING.createdAt],
    ["operation", "textRewrite"],
    ["inputBytes", 1000],
    ["textCount", 1],
    ["replacementCount", 0],
    ["requestedMode", "next"],
    ["engineUsed", "zez-aduz-text-rewrite"],
    ["durationMs", 17],
    ["outputBytes", 0],
    ["status", "error"],
    ["error", "No valid text to redact provided."],
  ]);
  const noFallback = buildTextRewriteEngineReport({ inputBytes: 1, textCount: 1, replacementCount: 1 }, TIMING, {
    status: "ok",
    outputBytes: 5,
  });
  assert.equal("fallbackReason" in noFallback, false);
  assert.equal(noFallback.engineUsed, "zez-aduz-text-rewrite");
  assert.deepEqual(noFallback.warnings, []);
});

test("the redaction report writes its fields in its order", () => {
  const facts = { inputBytes: 1000, rectangleCount: 3 };
  assert.deepEqual(Object.entries(buildRedactionEngineReport(facts, TIMING, OK)), [
    ["source", "redaction-worker"],
    ["operation", "rectRedact"],
    ["createdAt", TIMING.createdAt],
    ["requestedMode", "next"],
    ["engineUsed", "zez-aduz-rect-redact"],
    ["durationMs", 17],
    ["inputBytes", 1000],
    ["outputBytes", 900],
    ["rectangleCount", 3],
    ["warnings", ["w1"]],
    ["status", "ok"],
  ]);
  assert.deepEqual(Object.entries(buildRedactionEngineReport(facts, TIMING, FAILED)), [
    ["source", "redaction-worker"],
    ["operation", "rectRedact"],
    ["createdAt", TIMING.createdAt],
    ["requestedMode", "next"],
    ["engineUsed", "zez-aduz-rect-redact"],
    ["durationMs", 17],
    ["inputBytes", 1000],
    ["outputBytes", 0],
    ["rectangleCount", 3],
    ["status", "error"],
    ["error", "Missing PDF data or rectangles."],
  ]);
});

test("the compression report writes its fields in its order and names the optimizer on failure", () => {
  const facts = { inputBytes: 0, compressionLevel: "ebook" };
  assert.deepEqual(Object.entries(buildCompressionEngineReport(facts, TIMING, FAILED)), [
    ["source", "background-worker"],
    ["operation", "compress"],
    ["createdAt", TIMING.createdAt],
    ["requestedMode", "next"],
    ["engineUsed", "zez-aduz-structural-optimize"],
    ["durationMs", 17],
    ["inputBytes", 0],
    ["outputBytes", 0],
    ["compressionLevel", "ebook"],
    ["status", "error"],
    ["error", "Missing PDF data or rectangles."],
  ]);
  const ok = buildCompressionEngineReport({ inputBytes: 5000, compressionLevel: "screen" }, TIMING, {
    status: "ok",
    engineUsed: "zez-aduz-structural-optimize",
    outputBytes: 4000,
  });
  assert.deepEqual(Object.keys(ok), [
    "source",
    "operation",
    "createdAt",
    "requestedMode",
    "engineUsed",
    "durationMs",
    "inputBytes",
    "outputBytes",
    "compressionLevel",
    "warnings",
    "status",
  ]);
  assert.deepEqual(ok.warnings, []);
});

test("a report's warnings are its own copy", () => {
  const warnings = ["kept"];
  const report = buildRedactionEngineReport({ inputBytes: 1, rectangleCount: 1 }, TIMING, {
    status: "ok",
    outputBytes: 1,
    warnings,
  });
  warnings.push("added later");
  assert.deepEqual(report.warnings, ["kept"]);
});
