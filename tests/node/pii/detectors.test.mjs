// The personal-data detectors, the custom-term category, and the document
// text model with the engine's own synthetic-space rule and occurrence count.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  buildCustomPiiCategory,
  categoryPatterns,
  DETERMINISTIC_PII_CATEGORIES,
  MAX_CUSTOM_TERMS,
  passesLuhnCheck,
  splitCustomTerms,
} from "../../../public/js/pii/categories.js";
import { buildDocumentTextModel, occurrenceStartingAt } from "../../../public/js/pii/document-text-model.js";
import { dedupePiiResults, spansOfMatch, withoutQueuedPiiRedactions } from "../../../public/js/pii/scan-model.js";
import * as pageText from "../../../packages/core/src/zez-aduz/text/page-text.ts";

// What a category finds in `text`, with its groups and checks.
function detect(id, text) {
  const category = DETERMINISTIC_PII_CATEGORIES[id];
  return categoryPatterns(category).flatMap(({ regex, group }) =>
    [...text.matchAll(new RegExp(regex.source, regex.flags))]
      .map((match) => (group ? match[group] : match[0]))
      .filter((value) => value && (!category.validate || category.validate(value))),
  );
}

describe("detectors", () => {
  const cases = [
    ["creditCard", "Card 4111 1111 1111 1111 ok", ["4111 1111 1111 1111"]],
    ["creditCard", "Card 4111 1111 1111 1112 no", []],
    ["accountNumber", "Acct # ending in 1234", ["1234"]],
    ["accountNumber", "Account 2024 was opened", []],
    ["accountNumber", "Account 555-123-4567", []],
    ["accountNumber", "Brokerage 123-456789 and A12-345678-9", ["123-456789", "A12-345678-9"]],
    ["ssn", "SSN: 123456789", ["123456789"]],
    ["ssn", "masked ***-**-6789 here", ["***-**-6789"]],
    ["ssn", "id 123-45-6789.", ["123-45-6789"]],
    ["email", "mail Jane.Roe@Example.COM now", ["Jane.Roe@Example.COM"]],
    ["phone", "call (555) 123-4567 or +1 555.123.4567", ["(555) 123-4567", "+1 555.123.4567"]],
    ["ein", "EIN 12-3456789", ["12-3456789"]],
    ["ipv4", "host 192.168.0.255 not 300.1.1.1", ["192.168.0.255"]],
    ["date", "on March 5, 2024 and 2024-03-05", ["March 5, 2024", "2024-03-05"]],
  ];
  for (const [id, text, expected] of cases) {
    test(`${id}: ${text}`, () => assert.deepEqual(detect(id, text), expected));
  }

  test("Luhn: doubles every second digit from the right", () => {
    assert.equal(passesLuhnCheck("4111111111111111"), true);
    assert.equal(passesLuhnCheck("4111111111111112"), false);
    assert.equal(passesLuhnCheck("79927398713"), true);
    assert.equal(passesLuhnCheck("79927398710"), false);
    assert.equal(passesLuhnCheck("4111 1111"), false, "only digits");
  });
});

describe("custom terms", () => {
  test("trimmed, deduplicated, longest first, escaped", () => {
    const category = buildCustomPiiCategory(["a.c", " a.c ", "x", ""]);
    assert.equal(category.label, "Custom");
    assert.equal(category.regex.source, "a\\.c|x");
    assert.equal(category.regex.flags, "gi");
    assert.equal(buildCustomPiiCategory([" ", ""]), null);
  });

  test("pattern characters match only themselves", () => {
    const category = buildCustomPiiCategory(["(a+)*$", "[x]"], "Find");
    assert.equal(category.label, "Find");
    assert.deepEqual("b(a+)*$c [x] aaa x".match(category.regex), ["(a+)*$", "[x]"]);
  });

  test("the number of terms is capped with an error, never cut silently", () => {
    const terms = Array.from({ length: MAX_CUSTOM_TERMS + 1 }, (_, index) => `term${index}`);
    assert.throws(() => buildCustomPiiCategory(terms), RangeError);
    assert.ok(buildCustomPiiCategory(terms.slice(1)));
  });

  test("the field splits at commas and line breaks", () => {
    assert.deepEqual(splitCustomTerms("Jane Doe, 42 Elm\nZed\r\nQ"), ["Jane Doe", " 42 Elm", "Zed", "Q"]);
  });
});

// A text item of the renderer on one line at x, 12-point text.
const item = (str, x, y = 700, width = str.length * 6) => ({ str, transform: [12, 0, 0, 12, x, y], width, height: 12 });

describe("document text model", () => {
  test("synthetic spaces between lines, pages and wide gaps; none in a tight join", () => {
    const model = buildDocumentTextModel(
      [
        {
          pageNum: 1,
          content: { items: [item("jane", 10, 700, 24), item("@x.com", 34), item("", 0), item("next", 10, 680)] },
        },
        { pageNum: 2, content: { items: [item("Zed", 10), item("Quorum", 40, 700, 36)] } },
      ],
      pageText,
    );
    assert.equal(model.text, "jane@x.com next Zed Quorum");
    // The library's text layer attaches no span for an item with empty text
    // (its end-of-line items), so the span after it is the layer's third.
    assert.deepEqual(
      model.pages.get(1).map((entry) => entry.divIdx),
      [0, 1, 2],
      "span indexes skip the empty item",
    );
    assert.deepEqual(
      model.pages.get(2).map((entry) => [entry.start, entry.end]),
      [
        [16, 19],
        [20, 26],
      ],
    );
  });

  test("occurrences count without overlap; an overlapped start has no number", () => {
    const model = buildDocumentTextModel([{ pageNum: 1, content: { items: [item("aaa AAA aa", 10)] } }], pageText);
    assert.deepEqual(occurrenceStartingAt(model, "aa", 4), { occurrence: 2, total: 3 });
    assert.deepEqual(occurrenceStartingAt(model, "aa", 5), { occurrence: 0, total: 3 });
  });
});

describe("scan results", () => {
  test("spans of a match honour separators", () => {
    const items = [
      { text: "abc", separatorAfter: " " },
      { text: "de", separatorAfter: "" },
      { text: "fg", separatorAfter: "" },
    ];
    assert.deepEqual(spansOfMatch(items, 1, 4), { startSpanIndex: 0, startOffset: 1, endSpanIndex: 1, endOffset: 1 });
    assert.deepEqual(spansOfMatch(items, 4, 4), { startSpanIndex: 1, startOffset: 0, endSpanIndex: 2, endOffset: 2 });
    assert.equal(spansOfMatch(items, 6, 3), null);
  });

  test("dedupe keeps the first per place and text; queued ones are dropped", () => {
    const text = (id, globalStartIndex, matchedText, occurrence) => ({
      id,
      sourceType: "pdf-text",
      pageNum: 1,
      globalStartIndex,
      matchedText,
      occurrence,
    });
    const box = {
      id: "b",
      sourceType: "annotation",
      annotationId: "t1",
      annotationStartIndex: 3,
      matchedText: "X@y.com",
    };
    const results = dedupePiiResults([
      text("a", 5, "123-45-6789", 1),
      text("b", 5, "123-45-6789", 1),
      text("c", 9, "123-45-6789", 2),
      box,
    ]);
    assert.deepEqual(
      results.map((result) => result.id),
      ["a", "c", "b"],
    );
    const left = withoutQueuedPiiRedactions(results, {
      pendingText: [{ occurrence: 2, text: "123-45-6789" }],
      pendingAnnotations: [{ annotationId: "t1", startIndex: 3, text: "x@Y.com" }],
    });
    assert.deepEqual(
      left.map((result) => result.id),
      ["a"],
    );
  });
});

test("the model's folded search answers as the engine's own, ASCII or not", () => {
  const texts = ["aaa AAA aa", "Straße STRASSE straße", "İstanbul i̇stanbul ISTANBUL", "abcabc ABC"];
  const needles = ["aa", "a", "straße", "i̇", "istanbul", "abc", "ABCA", "K", "x"];
  for (const str of texts) {
    const model = buildDocumentTextModel([{ pageNum: 1, content: { items: [item(str, 10)] } }], pageText);
    for (const needle of needles) {
      assert.deepEqual(
        model.occurrencesOf(needle),
        pageText.findTextOccurrences(str, { text: needle }),
        `${needle} in ${str}`,
      );
    }
  }
});

test("prepared occurrences of many needles equal one search per needle", () => {
  let seed = 7;
  const random = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return seed % n;
  };
  const alphabet = "abAB -";
  const str = Array.from({ length: 4000 }, () => alphabet[random(alphabet.length)]).join("");
  const needles = Array.from({ length: 300 }, () =>
    Array.from({ length: 1 + random(5) }, () => alphabet[random(alphabet.length)]).join(""),
  );
  const model = buildDocumentTextModel([{ pageNum: 1, content: { items: [item(str, 10)] } }], pageText);
  model.prepareOccurrences(needles);
  for (const needle of needles) {
    assert.deepEqual(model.occurrencesOf(needle), pageText.findTextOccurrences(str, { text: needle }), needle);
  }
});
