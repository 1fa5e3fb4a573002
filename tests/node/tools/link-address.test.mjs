// Link addresses: the host's hand-off schemes kept, a missing scheme made a
// web address, and every other scheme refused with a message.
import { test } from "node:test";
import assert from "node:assert/strict";
import { normalizeLinkAddress } from "../../../public/js/tools/page-tools/link-address.js";

test("accepted addresses", () => {
  const cases = [
    ["https://example.com/a?b=1", "https://example.com/a?b=1"],
    ["  HTTP://Example.com ", "HTTP://Example.com"],
    ["mailto:ada@example.com", "mailto:ada@example.com"],
    ["tel:+15551234", "tel:+15551234"],
    ["www.example.com", "https://www.example.com"],
    ["www.example.com:8080/path", "https://www.example.com:8080/path"],
    ["localhost:3000", "https://localhost:3000"],
    ["//cdn.example.com/x", "https://cdn.example.com/x"],
  ];
  for (const [typed, url] of cases) assert.deepEqual(normalizeLinkAddress(typed), { url }, typed);
});

test("refused addresses say why", () => {
  for (const [typed, scheme] of [
    ["javascript:alert(1)", "javascript"],
    ["JavaScript:void(0)", "javascript"],
    ["file:///etc/passwd", "file"],
    ["data:text/html,<b>x</b>", "data"],
    ["ftp://example.com", "ftp"],
  ]) {
    const { url, error } = normalizeLinkAddress(typed);
    assert.equal(url, undefined, typed);
    assert.equal(
      error,
      `Links can only open web, e-mail or phone addresses (http, https, mailto or tel), not "${scheme}:" addresses.`,
    );
  }
  assert.deepEqual(normalizeLinkAddress("   "), { error: "Please enter a URL." });
});
