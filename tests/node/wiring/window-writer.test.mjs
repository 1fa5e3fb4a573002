// The one writer of the window: it publishes exactly the rows of the owners
// it is given, each from its owner, refuses a missing or an unlisted name,
// keeps a plain value set before the start-up, and afterwards writes only
// the plain values of the window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { PUBLISHED_NAMES, isClassic, isLater } from "../../../public/js/wiring/published.js";
import { keepCurrent, writeWindow } from "../../../public/js/wiring/window-writer.js";
import { readFileSync } from "node:fs";

const row = (name, kind, scope = "window", lazy = false) => ({ name, kind, owner: "a/index.js", scope, lazy });
const ROWS = [
  row("alpha", "function"),
  row("beta", "value"),
  row("gamma", "live"),
  row("delta", "live", "window"),
  row("epsilon", "function", "test"),
  row("zeta", "live", "test"),
  row("eta", "value", "window", true),
];

function publication(overrides = {}) {
  let gamma = 1;
  let delta = "own";
  return () => ({
    values: { alpha: () => "a", beta: 2 },
    live: {
      gamma: {
        get: () => gamma,
        set: (value) => {
          gamma = value;
        },
      },
      delta: { get: () => delta, ifAbsent: true },
    },
    testValues: { epsilon: () => "e" },
    testLive: { zeta: { get: () => gamma } },
    ...overrides,
  });
}

test("every row is written where its scope puts it, live rows bound to the owner's variable", () => {
  const target = { gamma: 7, delta: "there before" };
  writeWindow(target, ROWS, { "a/index.js": publication() });
  assert.equal(target.alpha(), "a");
  assert.equal(target.beta, 2);
  assert.equal(target.gamma, 7, "a plain value set before is carried over into the owner's variable");
  target.gamma = 9;
  assert.equal(target.__QUILLSPAN_TEST__.zeta, 9, "both read the one variable");
  assert.equal(target.delta, "there before", "a row defined only when absent leaves what is there");
  assert.equal(target.__QUILLSPAN_TEST__.epsilon(), "e");
  assert.equal(Object.hasOwn(target, "epsilon"), false, "a test row is not on the window");
  assert.equal(Object.hasOwn(target, "eta"), false, "a lazy row waits for its value");
  assert.equal(typeof Object.getOwnPropertyDescriptor(target, "gamma").get, "function");
});

test("a missing row, a name no row lists, a row in the wrong section and an owner without publication are refused, before anything is written", () => {
  const cases = [
    [{ values: { alpha: () => "a" } }, /beta: not published by a\/index\.js/],
    [{ values: { alpha: () => "a", beta: 2, theta: 3 } }, /theta: published by a\/index\.js, not listed so/],
    [{ values: { alpha: () => "a", beta: 2, gamma: 1 } }, /gamma: published by a\/index\.js, not listed so/],
  ];
  for (const [values, problem] of cases) {
    const target = {};
    assert.throws(() => writeWindow(target, ROWS, { "a/index.js": publication(values) }), problem);
    assert.deepEqual(Object.keys(target), [], "nothing written");
  }
  assert.throws(() => writeWindow({}, ROWS, {}), /a\/index\.js: no publication/);
});

test("after the start-up only the window's plain values are written, by name", () => {
  const target = {};
  const write = keepCurrent(target, ROWS);
  write("beta", 5);
  write("eta", "made later");
  assert.deepEqual(target, { beta: 5, eta: "made later" });
  for (const name of ["alpha", "gamma", "epsilon", "unknown"])
    assert.throws(() => write(name, 1), new RegExp(`"${name}" is not a value the window publishes`));
});

test("the installer hands the writer a publication of every owning module the table names, from that module", () => {
  const installer = readFileSync(new URL("../../../public/js/publish-window.js", import.meta.url), "utf8");
  const imported = new Map(
    [...installer.matchAll(/import \{ windowPublication as (\w+) \} from "\.\/([^"]+)";/g)].map(([, alias, path]) => [
      alias,
      path,
    ]),
  );
  const given = new Map(
    [...installer.matchAll(/^ {2}"([^"]+)": (\w+),$/gm)].map(([, owner, alias]) => [owner, imported.get(alias)]),
  );
  const owners = new Set(
    PUBLISHED_NAMES.filter((entry) => !isLater(entry) && !isClassic(entry) && entry.name !== "__QUILLSPAN_TEST__").map(
      (entry) => entry.owner,
    ),
  );
  assert.ok(owners.size > 30, `only ${owners.size} owners`);
  assert.deepEqual([...owners].filter((owner) => given.get(owner) !== owner).sort(), []);
  assert.deepEqual(
    [...given.keys()].filter((owner) => !owners.has(owner)),
    [],
    "no publication of an owner the table lacks",
  );
});
