// The API object: each member sends its host command with the arguments
// under the host's keys, turns the answers into the page's objects, and
// listeners close their channel when they stop.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPiece } from "./pieces.mjs";

const { createHostApi } = loadPiece("core/host_api", ["createHostApi"]);

// An API object over a recording `invoke` that answers from `answers` by command.
function apiWith(answers = {}) {
  const sent = [];
  const channels = [];
  const mocks = [];
  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage;
      this.closed = false;
      this.id = channels.push(this);
    }
    close() {
      this.closed = true;
    }
  }
  const invoke = async (cmd, args) => {
    sent.push(args === undefined ? [cmd] : [cmd, args]);
    return typeof answers[cmd] === "function" ? answers[cmd](args) : (answers[cmd] ?? null);
  };
  const host = createHostApi({ invoke, Channel, setMockHandler: (handler) => mocks.push(handler) });
  return { host, sent, channels, mocks };
}

test("the object has the host's members, frozen, and core hands out invoke and Channel", () => {
  const { host } = apiWith();
  assert.deepEqual(Object.keys(host), [
    "app",
    "core",
    "dpi",
    "event",
    "image",
    "menu",
    "mocks",
    "path",
    "tray",
    "webview",
    "webviewWindow",
    "window",
  ]);
  for (const [name, member] of Object.entries(host)) assert.ok(Object.isFrozen(member), name);
  assert.equal(host.core.isHost(), true);
  assert.equal(typeof host.core.invoke, "function");
  assert.equal(typeof host.core.Channel, "function");
});

test("each member sends its command with its arguments under the host's keys", async () => {
  const { host, sent } = apiWith();
  const win = host.window.getCurrentWindow();
  const cases = [
    [() => host.app.getVersion(), ["plugin:app|version"]],
    [() => host.app.getHostVersion(), ["plugin:app|host_version"]],
    [() => host.path.join("/a", "b"), ["plugin:path|join", { paths: ["/a", "b"] }]],
    [() => host.path.basename("/a/b.pdf", ".pdf"), ["plugin:path|basename", { path: "/a/b.pdf", ext: ".pdf" }]],
    [() => host.path.appDataDir(), ["plugin:path|resolve_directory", { directory: "AppData" }]],
    [() => host.path.resolveResource("x"), ["plugin:path|resolve_directory", { directory: "Resource", path: "x" }]],
    [() => host.event.emit("saved", { n: 1 }), ["plugin:event|emit", { event: "saved", payload: { n: 1 } }]],
    [() => host.event.emitTo("main", "e", 2), ["plugin:event|emit_to", { target: "main", event: "e", payload: 2 }]],
    [() => win.isMaximized(), ["plugin:window|is_maximized", { label: "main" }]],
    [() => win.toggleMaximize(), ["plugin:window|internal_toggle_maximize", { label: "main" }]],
    [() => host.window.monitorFromPoint(3, 4), ["plugin:window|monitor_from_point", { x: 3, y: 4 }]],
    [() => host.image.Image.fromBytes(new Uint8Array([1, 2])), ["plugin:image|from_bytes", { bytes: [1, 2] }]],
    [() => new host.core.Resource(7).close(), ["plugin:resources|close", { rid: 7 }]],
    [() => host.tray.TrayIcon.getById("t"), ["plugin:tray|get_by_id", { id: "t" }]],
  ];
  for (const [call, expected] of cases) {
    sent.length = 0;
    await call();
    assert.deepEqual(sent, [expected], expected[0]);
  }
  assert.equal(host.path.sep(), "/");
});

test("answers become the page's objects", async () => {
  const { host, sent } = apiWith({
    "plugin:window|inner_size": { width: 1200, height: 800 },
    "plugin:window|cursor_position": { x: 10, y: 20 },
    "plugin:window|get_all_windows": ["main", "document-1"],
    "plugin:image|new": 5,
    "plugin:image|rgba": [255, 0, 0, 255],
    "plugin:menu|new": 9,
    "plugin:webview|get_all_webviews": [{ label: "main", windowLabel: "main" }],
  });
  const size = await host.window.getCurrentWindow().innerSize();
  assert.deepEqual({ ...size }, { type: "Physical", width: 1200, height: 800 });
  assert.deepEqual({ ...size.toLogical(2) }, { type: "Logical", width: 600, height: 400 });
  assert.deepEqual({ ...(await host.window.cursorPosition()) }, { type: "Physical", x: 10, y: 20 });
  assert.deepEqual(
    (await host.window.getAllWindows()).map((w) => w.label),
    ["main", "document-1"],
  );
  const image = await host.image.Image.new(new Uint8Array(4).buffer, 1, 1);
  assert.equal(image.rid, 5);
  assert.deepEqual([...(await image.rgba())], [255, 0, 0, 255]);
  const menu = await host.menu.Menu.new({ id: "m" });
  await menu.append([{ text: "Open" }]);
  assert.deepEqual(sent.at(-1), ["plugin:menu|append", { rid: 9, kind: "Menu", items: [{ text: "Open" }] }]);
  const [webview] = await host.webview.getAllWebviews();
  assert.deepEqual([webview.label, webview.windowLabel], ["main", "main"]);
});

test("listeners pass a channel, and stopping closes it before the host forgets them", async () => {
  const { host, sent, channels } = apiWith({ "plugin:event|listen": 41 });
  const heard = [];
  const unlisten = await host.event.listen("probe", (message) => heard.push(message.payload));
  assert.deepEqual(sent, [["plugin:event|listen", { event: "probe", target: null, handler: channels[0] }]]);
  channels[0].onmessage({ event: "probe", payload: "one" });
  await unlisten();
  assert.equal(channels[0].closed, true);
  assert.deepEqual(sent.at(-1), ["plugin:event|unlisten", { event: "probe", eventId: 41 }]);
  assert.deepEqual(heard, ["one"]);

  const once = [];
  await host.event.once("single", (message) => once.push(message.payload));
  channels[1].onmessage({ payload: "first" });
  assert.deepEqual(once, ["first"]);
  assert.equal(channels[1].closed, true, "once stops after its first message");

  await host.window.getCurrentWindow().listen("resized", () => {});
  assert.deepEqual(sent.at(-1)[1].target, "main");
});

test("mocks hand their handler to the invoke that owns it", () => {
  const { host, mocks } = apiWith();
  const handler = () => "mocked";
  host.mocks.mockIPC(handler);
  host.mocks.clearMocks();
  assert.deepEqual(mocks, [handler, null]);
});
