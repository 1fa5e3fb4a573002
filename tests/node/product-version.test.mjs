// The product version is written once, in CMake's project(VERSION); the
// npm package and the program's configuration carry the same text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

const read = (path) => readFileSync(new URL(`../../${path}`, import.meta.url), "utf8");

/** The VERSION of the top-level project() call of a CMakeLists text, or null. */
export function cmakeProjectVersion(text) {
  return /^\s*project\s*\(\s*\w+\s+VERSION\s+(\d+\.\d+\.\d+)\b/m.exec(text)?.[1] ?? null;
}

test("the project version is read from project(VERSION)", () => {
  assert.equal(
    cmakeProjectVersion("cmake_minimum_required(VERSION 3.25)\nproject(Quillspan VERSION 2.3.4 LANGUAGES C CXX)\n"),
    "2.3.4",
  );
  assert.equal(cmakeProjectVersion("cmake_minimum_required(VERSION 3.25)\nproject(Quillspan LANGUAGES C)\n"), null);
});

test("package.json and quillspan.config.json carry CMake's project version", () => {
  const version = cmakeProjectVersion(read("CMakeLists.txt"));
  assert.match(version ?? "", /^\d+\.\d+\.\d+$/);
  assert.equal(JSON.parse(read("package.json")).version, version, "package.json");
  assert.equal(JSON.parse(read("desktop/quillspan.config.json")).version, version, "desktop/quillspan.config.json");
});
