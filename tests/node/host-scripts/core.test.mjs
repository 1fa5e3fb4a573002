// The core script as the build joins it, run against a fake window: invoke's
// messages carry the key and an id, the host's answers settle them, bytes go
// through the byte channel, and none of the pieces' names reaches the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import vm from "node:vm";
import { assembledCore, coreParts } from "./pieces.mjs";

const PLACEHOLDER = "@QUILLSPAN_INVOKE_KEY@";

class FakeEvent {
  constructor(type, init) {
    this.type = type;
    this.detail = init?.detail;
  }
}

// Runs the core script in a fake page; `sent` holds the bridge messages.
function page({ protocol = "quillspan:", byteCall, window = {} } = {}) {
  const sent = [];
  const warnings = [];
  const document = { dispatchEvent: (event) => sent.push(JSON.parse(event.detail)) };
  if (byteCall) window.__quillspanByteCall = byteCall;
  const console = { warn: (text) => warnings.push(text) };
  new Function("window", "document", "location", "CustomEvent", "console", assembledCore())(
    window,
    document,
    { protocol },
    FakeEvent,
    console,
  );
  return { window, host: window.__QUILLSPAN_HOST__, sent, warnings };
}

const outcome = (promise) =>
  promise.then(
    (value) => ({ value }),
    (error) => ({ error }),
  );

test("the pieces come before the closure that uses them and core.js, with the key, is last", () => {
  const parts = coreParts();
  assert.equal(parts.at(-1), "core");
  assert.deepEqual(parts.slice(0, -1).sort(), ["core/byte_framing", "core/host_api", "core/pending_calls"]);
  assert.equal(assembledCore().split(PLACEHOLDER).length, 2, "the key's placeholder appears once");
});

test("invoke sends the key, an id, the name and plain arguments; the host's answer settles that call", async () => {
  const { window, host, sent } = page();
  const version = outcome(host.core.invoke("plugin:app|version"));
  const refused = outcome(host.core.invoke("plugin:fs|read_file", { path: "/etc/hostname", skip: undefined }));
  assert.deepEqual(sent, [
    { key: PLACEHOLDER, id: 1, cmd: "plugin:app|version", args: {} },
    { key: PLACEHOLDER, id: 2, cmd: "plugin:fs|read_file", args: { path: "/etc/hostname" } },
  ]);
  window.__quillspanBridgeAnswer(2, false, "Command plugin:fs|read_file not allowed by ACL");
  window.__quillspanBridgeAnswer(1, true, "1.0.19");
  window.__quillspanBridgeAnswer(1, false, "a second answer is ignored");
  assert.deepEqual(await version, { value: "1.0.19" });
  assert.deepEqual(await refused, { error: "Command plugin:fs|read_file not allowed by ACL" });
});

test("arguments that cannot become JSON reject at once and leave no call waiting", async () => {
  const { window, host, sent } = page();
  const failed = await outcome(host.core.invoke("plugin:event|emit", { payload: 1n }));
  assert.match(failed.error, /BigInt/);
  assert.deepEqual(sent, []);
  window.__quillspanBridgeAnswer(1, true, "late");
  const next = outcome(host.core.invoke("plugin:app|name"));
  assert.equal(sent[0].id, 2);
  window.__quillspanBridgeAnswer(2, true, "Quillspan");
  assert.deepEqual(await next, { value: "Quillspan" });
});

test("channels passed as arguments hear the host's messages", async () => {
  const { window, host, sent } = page();
  const heard = [];
  const listening = host.event.listen("probe", (message) => heard.push(message.payload));
  const [listen] = sent;
  assert.deepEqual(listen.args, { event: "probe", target: null, handler: { __quillspanChannel: 1 } });
  window.__quillspanBridgeAnswer(listen.id, true, 7);
  const unlisten = await listening;
  window.__quillspanBridgeChannel(1, { event: "probe", id: 7, payload: "hello" });
  const stopping = unlisten();
  window.__quillspanBridgeAnswer(sent.at(-1).id, true, null);
  await stopping;
  window.__quillspanBridgeChannel(1, { event: "probe", id: 7, payload: "after" });
  assert.deepEqual(heard, ["hello"]);
  assert.deepEqual(sent.at(-1).args, { event: "probe", eventId: 7 });
});

test("calls with bytes go through the byte channel, which the page cannot reach", async () => {
  const calls = [];
  const answers = [
    '{"ok":true,"value":{"success":true,"path":"/tmp/a.pdf"},"parts":[]}\n',
    '{"ok":false,"value":"Command save_file_dialog not allowed by ACL","parts":[]}\n',
    '{"ok":true,"value":{"data":{"__quillspanBytes":0}},"parts":[3]}\nPNG',
  ];
  const byteCall = (text, body, resolve) => {
    calls.push({ call: JSON.parse(text), body });
    resolve(new TextEncoder().encode(answers[calls.length - 1]).buffer);
  };
  const { window, host, sent } = page({ byteCall });
  assert.equal("__quillspanByteCall" in window, false, "taken off the window");
  const data = new TextEncoder().encode("%PDF");
  const saved = await host.core.invoke("save_file_dialog", { data, suggestedName: "a.pdf" });
  assert.deepEqual(saved, { success: true, path: "/tmp/a.pdf" });
  assert.deepEqual(calls[0].call, {
    key: PLACEHOLDER,
    cmd: "save_file_dialog",
    args: { data: { __quillspanBytes: 0 }, suggestedName: "a.pdf" },
    parts: [4],
  });
  assert.equal(calls[0].body, data);
  assert.deepEqual(await outcome(host.core.invoke("save_file_dialog", { data })), {
    error: "Command save_file_dialog not allowed by ACL",
  });
  const opened = await host.core.invoke("open_image_dialog", {}, { bytes: true });
  assert.equal(new TextDecoder().decode(opened.data), "PNG");
  assert.deepEqual(sent, [], "nothing went through the message channel");

  const without = page();
  assert.deepEqual(await outcome(without.host.core.invoke("save_file_dialog", { data })), {
    error: "The host's byte channel is missing",
  });
});

test("mocks answer in place of the host until cleared; print asks the host and warns when refused", async () => {
  const { window, host, sent, warnings } = page();
  host.mocks.mockIPC((cmd, args) => ({ cmd, args }));
  assert.deepEqual(await host.core.invoke("plugin:app|name", { a: 1 }), { cmd: "plugin:app|name", args: { a: 1 } });
  assert.deepEqual(sent, []);
  host.mocks.clearMocks();
  window.print();
  assert.equal(sent[0].cmd, "plugin:webview|print");
  window.__quillspanBridgeAnswer(sent[0].id, false, "Command plugin:webview|print not allowed by ACL");
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(warnings, ["Command plugin:webview|print not allowed by ACL"]);
});

test("only the application's own pages get the bridge, once", () => {
  const first = page();
  const again = page({ window: first.window });
  assert.equal(again.host, first.host, "a second run keeps the first object");
  for (const protocol of ["quillspan-document:", "blob:", "https:"]) {
    const other = page({ protocol });
    assert.equal(other.host, undefined, protocol);
    assert.equal(other.window.__quillspanBridgeAnswer, undefined, protocol);
  }
});

test("the window gains the API object and the answer functions, and none of the pieces' names", () => {
  const context = vm.createContext({
    document: { dispatchEvent() {} },
    location: { protocol: "quillspan:" },
    CustomEvent: FakeEvent,
  });
  context.window = context;
  const before = new Set(Object.getOwnPropertyNames(context));
  vm.runInContext(assembledCore(), context);
  const added = Object.getOwnPropertyNames(context).filter((name) => !before.has(name));
  assert.deepEqual(added.sort(), [
    "__QUILLSPAN_HOST__",
    "__quillspanBridgeAnswer",
    "__quillspanBridgeChannel",
    "print",
  ]);
  for (const name of ["createByteFraming", "createPendingCalls", "createChannels", "createHostApi"])
    assert.equal(vm.runInContext(`typeof ${name}`, context), "undefined", name);
});
