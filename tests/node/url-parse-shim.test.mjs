// The URL.parse shim, run on a URL class that lacks the method, as older
// webviews do.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const SCRIPT_PATH = fileURLToPath(new URL("../../public/js/url-parse-shim.js", import.meta.url));
const source = readFileSync(SCRIPT_PATH, "utf8");

function runShim(UrlClass) {
  const context = vm.createContext({ URL: UrlClass });
  vm.runInContext(source, context, { filename: SCRIPT_PATH });
  return context.URL;
}

test("answers a URL for valid input and null for invalid input", () => {
  const OldURL = function OldURL(url, base) {
    return new URL(url, base);
  };
  const parse = runShim(OldURL).parse;
  const cases = [
    [["https://example.test/a?b#c"], "https://example.test/a?b#c"],
    [["img/x.png", "https://example.test/dir/page.html"], "https://example.test/dir/img/x.png"],
    [["../up", new URL("https://example.test/a/b/")], "https://example.test/a/up"],
    [["quillspan://localhost/index.html"], "quillspan://localhost/index.html"],
    [["not a url"], null],
    [["relative/only"], null],
    [["x", "also not a base"], null],
  ];
  for (const [args, expected] of cases) {
    assert.equal(parse(...args)?.href ?? null, expected, JSON.stringify(args));
  }
});

test("leaves a native URL.parse in place", () => {
  const native = () => "native";
  const WithParse = function WithParse() {};
  WithParse.parse = native;
  assert.equal(runShim(WithParse).parse, native);
});
