// The typed lookups of the page's nodes: the class asked for is checked at
// run time, a missing node or one of another class throws naming it, and
// the nullable variants answer null only for a missing node.
import { test } from "node:test";
import assert from "node:assert/strict";
import { asElement, byId, byIdOrNull, query, queryAll, queryOrNull } from "../../public/js/dom.js";

class FakeElement {}
class FakeInput extends FakeElement {}
class FakeButton extends FakeElement {}

const input = new FakeInput();
const button = new FakeButton();
const nodes = { name: input, apply: button };
const bySelector = { "input.name": [input], ".row": [input, button] };
const doc = {
  getElementById: (id) => nodes[id] ?? null,
  querySelector: (selector) => bySelector[selector]?.[0] ?? null,
  querySelectorAll: (selector) => bySelector[selector] ?? [],
};

test("a node of the class asked for is answered by every lookup", () => {
  assert.equal(byId("name", FakeInput, doc), input);
  assert.equal(byIdOrNull("apply", FakeButton, doc), button);
  assert.equal(query("input.name", FakeInput, doc), input);
  assert.equal(queryOrNull("input.name", FakeElement, doc), input);
  assert.deepEqual(queryAll(".row", FakeElement, doc), [input, button]);
  assert.deepEqual(queryAll(".none", FakeInput, doc), []);
});

test("a missing node throws naming it, except in the nullable lookups", () => {
  assert.throws(() => byId("absent", FakeInput, doc), /no element #absent/);
  assert.throws(() => query(".absent", FakeInput, doc), /no element "\.absent"/);
  assert.equal(byIdOrNull("absent", FakeInput, doc), null);
  assert.equal(queryOrNull(".absent", FakeInput, doc), null);
});

test("a node of another class throws naming it and both classes, in every lookup", () => {
  const wrongKind = /#apply is a FakeButton, not FakeInput/;
  assert.throws(() => byId("apply", FakeInput, doc), wrongKind);
  assert.throws(() => byIdOrNull("apply", FakeInput, doc), wrongKind);
  assert.throws(() => query("input.name", FakeButton, doc), /"input\.name" is a FakeInput, not FakeButton/);
  assert.throws(() => queryAll(".row", FakeInput, doc), /"\.row" is a FakeButton, not FakeInput/);
});

test("an event target is taken as an element only when it is of the class asked for", () => {
  assert.equal(asElement(input, FakeInput), input);
  assert.equal(asElement(button, FakeInput), null);
  assert.equal(asElement(null, FakeInput), null);
});
