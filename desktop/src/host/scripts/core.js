// Quillspan host core: the command bridge and the global API object
// window.__QUILLSPAN_HOST__. Installed before any page script.
(() => {
  "use strict";
  if (window.__QUILLSPAN_HOST__) return;
  // Windows that show a document (each on a document origin of its own,
  // opened by the page) share this content manager but get no bridge: only
  // the application's own pages install it.
  if (location.protocol !== "quillspan:") return;
  // The host's message handler lives in a script world of its own; its
  // relay there takes the message as JSON text in an event on the document.
  const handler = {
    postMessage: (message) =>
      document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: JSON.stringify(message) })),
  };

  // Replaced by the host with this run's key; every bridge message carries it.
  const INVOKE_KEY = "@QUILLSPAN_INVOKE_KEY@";
  const pending = new Map();
  const channels = new Map();
  let nextCall = 1;
  let nextChannel = 1;
  let mockHandler = null;

  const define = (target, name, value) =>
    Object.defineProperty(target, name, { value, writable: false, enumerable: false, configurable: false });

  // The JSON form of the arguments: what crosses the bridge is plain data.
  const plain = (args) => (args === undefined || args === null ? {} : JSON.parse(JSON.stringify(args)));

  // Calls that carry file bytes (a Blob, an ArrayBuffer or a typed array
  // anywhere in the arguments), or that ask for bytes in the answer, go
  // through the host's byte channel: the function that the program's
  // web-process module defines on this window (in the editor's main frame
  // only), taken here and removed from the window before any page script
  // runs. It takes the call's JSON text and its bytes, each standing in the
  // arguments as a numbered marker, and answers with one ArrayBuffer: the
  // answer's JSON text, a line feed, then its bytes, which reach the caller
  // as Uint8Array views.
  const byteCall = window.__quillspanByteCall;
  delete window.__quillspanByteCall;
  const BYTES_MARKER = "__quillspanBytes";
  const MAX_DEPTH = 16;
  const isBytes = (value) => value instanceof Blob || value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const sizeOf = (bytes) => (bytes instanceof Blob ? bytes.size : bytes.byteLength);

  function holdsBytes(value, depth = 0) {
    if (isBytes(value)) return true;
    if (value === null || typeof value !== "object" || depth > MAX_DEPTH) return false;
    return Object.values(value).some((item) => holdsBytes(item, depth + 1));
  }

  // `value` with its bytes replaced by markers, the bytes added to `parts`.
  function withMarkers(value, parts, depth = 0) {
    if (isBytes(value)) {
      parts.push(value);
      return { [BYTES_MARKER]: parts.length - 1 };
    }
    if (value === null || typeof value !== "object" || depth > MAX_DEPTH || typeof value.toJSON === "function")
      return value;
    if (Array.isArray(value)) return value.map((item) => withMarkers(item, parts, depth + 1));
    return Object.fromEntries(Object.entries(value).map(([k, item]) => [k, withMarkers(item, parts, depth + 1)]));
  }

  // `value` with its markers replaced by the answer's parts.
  function withParts(value, parts, depth = 0) {
    if (value === null || typeof value !== "object" || depth > MAX_DEPTH) return value;
    const keys = Object.keys(value);
    if (keys.length === 1 && keys[0] === BYTES_MARKER && parts[value[BYTES_MARKER]]) return parts[value[BYTES_MARKER]];
    for (const key of keys) value[key] = withParts(value[key], parts, depth + 1);
    return value;
  }

  async function invokeWithBytes(cmd, args) {
    const parts = [];
    const marked = withMarkers(args === undefined || args === null ? {} : args, parts);
    if (typeof byteCall !== "function") throw "The host's byte channel is missing";
    const call = JSON.stringify({ key: INVOKE_KEY, cmd, args: marked, parts: parts.map(sizeOf) });
    // The body is one buffer: a single part as it is, several (or a Blob)
    // joined.
    const body =
      parts.length === 0
        ? undefined
        : parts.length === 1 && !(parts[0] instanceof Blob)
          ? parts[0]
          : await new Blob(parts).arrayBuffer();
    const answerBuffer = await new Promise((resolve, reject) => byteCall(call, body, resolve, reject));
    const received = new Uint8Array(answerBuffer);
    const end = received.indexOf(10);
    if (end < 0) throw "The host's answer could not be read";
    const answer = JSON.parse(new TextDecoder().decode(received.subarray(0, end)));
    const answerParts = [];
    let at = end + 1;
    for (const length of answer.parts ?? []) {
      answerParts.push(received.subarray(at, at + length));
      at += length;
    }
    if (!answer.ok) throw answer.value;
    return withParts(answer.value, answerParts);
  }

  function invoke(cmd, args = {}, options = {}) {
    if (mockHandler) return Promise.resolve().then(() => mockHandler(String(cmd), args));
    if (options?.bytes === true || holdsBytes(args))
      return invokeWithBytes(String(cmd), args).catch((error) => {
        throw typeof error === "string" ? error : String(error?.message ?? error);
      });
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      try {
        handler.postMessage({ key: INVOKE_KEY, id, cmd: String(cmd), args: plain(args) });
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  }

  define(window, "__quillspanBridgeAnswer", (id, ok, value) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    (ok ? call.resolve : call.reject)(value);
  });
  define(window, "__quillspanBridgeChannel", (id, message) => {
    const channel = channels.get(id);
    if (channel) channel.onmessage(message);
  });

  // A channel passed as a command argument; the host sends it messages in
  // order, each handed to `onmessage`.
  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = typeof onmessage === "function" ? onmessage : () => {};
      channels.set(this.id, this);
    }
    close() {
      channels.delete(this.id);
    }
    toJSON() {
      return { __quillspanChannel: this.id };
    }
  }

  // A handle to an object the host keeps (an image, ...), freed by close().
  class Resource {
    constructor(rid) {
      this.rid = rid;
    }
    async close() {
      await invoke("plugin:resources|close", { rid: this.rid });
    }
  }

  const core = Object.freeze({ invoke, Channel, Resource, isHost: () => true });

  const app = Object.freeze({
    getName: () => invoke("plugin:app|name"),
    getVersion: () => invoke("plugin:app|version"),
    getIdentifier: () => invoke("plugin:app|identifier"),
    getBundleType: () => invoke("plugin:app|bundle_type"),
    getHostVersion: () => invoke("plugin:app|host_version"),
    async onAppEvent(event, handler) {
      const channel = new Channel(handler);
      const id = await invoke("plugin:app|register_listener", { event, handler: channel });
      return async () => {
        channel.close();
        await invoke("plugin:app|remove_listener", { event, id });
      };
    },
  });

  // Sizes and positions in logical (CSS) or physical (device) pixels.
  class LogicalSize {
    constructor(width, height) {
      Object.assign(this, { type: "Logical", width, height });
    }
    toPhysical(scale) {
      return new PhysicalSize(Math.round(this.width * scale), Math.round(this.height * scale));
    }
  }
  class PhysicalSize {
    constructor(width, height) {
      Object.assign(this, { type: "Physical", width, height });
    }
    toLogical(scale) {
      return new LogicalSize(this.width / scale, this.height / scale);
    }
  }
  class LogicalPosition {
    constructor(x, y) {
      Object.assign(this, { type: "Logical", x, y });
    }
    toPhysical(scale) {
      return new PhysicalPosition(Math.round(this.x * scale), Math.round(this.y * scale));
    }
  }
  class PhysicalPosition {
    constructor(x, y) {
      Object.assign(this, { type: "Physical", x, y });
    }
    toLogical(scale) {
      return new LogicalPosition(this.x / scale, this.y / scale);
    }
  }
  const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

  async function listen(event, handler, options = {}) {
    const channel = new Channel((message) => handler(message));
    const eventId = await invoke("plugin:event|listen", { event, target: options.target ?? null, handler: channel });
    return async () => {
      channel.close();
      await invoke("plugin:event|unlisten", { event, eventId });
    };
  }
  const event = Object.freeze({
    listen,
    async once(name, handler, options) {
      const unlisten = await listen(
        name,
        (message) => {
          unlisten();
          handler(message);
        },
        options,
      );
      return unlisten;
    },
    emit: (name, payload) => invoke("plugin:event|emit", { event: name, payload }),
    emitTo: (target, name, payload) => invoke("plugin:event|emit_to", { target, event: name, payload }),
  });

  const bytesOf = (data) => Array.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data);
  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await invoke("plugin:image|new", { rgba: bytesOf(rgba), width, height }));
    }
    static async fromBytes(bytes) {
      return new Image(await invoke("plugin:image|from_bytes", { bytes: bytesOf(bytes) }));
    }
    static async fromPath(path) {
      return new Image(await invoke("plugin:image|from_path", { path }));
    }
    async rgba() {
      return new Uint8Array(await invoke("plugin:image|rgba", { rid: this.rid }));
    }
    async size() {
      return invoke("plugin:image|size", { rid: this.rid });
    }
  }
  const image = Object.freeze({ Image });

  // Native menus: every call is answered by the host.
  class Menu extends Resource {
    static async new(options = {}) {
      return new Menu(await invoke("plugin:menu|new", { kind: "Menu", options }));
    }
    static async default() {
      return new Menu(await invoke("plugin:menu|create_default"));
    }
    call(command, args = {}) {
      return invoke(`plugin:menu|${command}`, { rid: this.rid, kind: "Menu", ...args });
    }
    append(items) {
      return this.call("append", { items });
    }
    items() {
      return this.call("items");
    }
    popup(at) {
      return this.call("popup", { at });
    }
    setAsAppMenu() {
      return this.call("set_as_app_menu");
    }
  }
  const menu = Object.freeze({ Menu });

  const mocks = Object.freeze({
    // Answers every invoke() with `handler(cmd, args)` instead of the host.
    mockIPC(handler) {
      mockHandler = handler;
    },
    clearMocks() {
      mockHandler = null;
    },
  });

  const BaseDirectory = Object.freeze({
    Audio: "Audio",
    Cache: "Cache",
    Config: "Config",
    Data: "Data",
    LocalData: "LocalData",
    Desktop: "Desktop",
    Document: "Document",
    Download: "Download",
    Executable: "Executable",
    Home: "Home",
    Picture: "Picture",
    Public: "Public",
    Runtime: "Runtime",
    Template: "Template",
    Video: "Video",
    Resource: "Resource",
    Temp: "Temp",
    AppConfig: "AppConfig",
    AppData: "AppData",
    AppLocalData: "AppLocalData",
    AppCache: "AppCache",
    AppLog: "AppLog",
  });
  const directory = (name) => () => invoke("plugin:path|resolve_directory", { directory: name });
  const path = Object.freeze({
    BaseDirectory,
    sep: () => "/",
    delimiter: () => ":",
    basename: (p, ext) => invoke("plugin:path|basename", { path: p, ext }),
    dirname: (p) => invoke("plugin:path|dirname", { path: p }),
    extname: (p) => invoke("plugin:path|extname", { path: p }),
    isAbsolute: (p) => invoke("plugin:path|is_absolute", { path: p }),
    join: (...paths) => invoke("plugin:path|join", { paths }),
    normalize: (p) => invoke("plugin:path|normalize", { path: p }),
    resolve: (...paths) => invoke("plugin:path|resolve", { paths }),
    resolveResource: (p) => invoke("plugin:path|resolve_directory", { directory: "Resource", path: p }),
    ...Object.fromEntries(
      Object.keys(BaseDirectory).map((name) => [name.charAt(0).toLowerCase() + name.slice(1) + "Dir", directory(name)]),
    ),
  });

  class TrayIcon extends Resource {
    static async new(options = {}) {
      return new TrayIcon(await invoke("plugin:tray|new", { options }));
    }
    static async getById(id) {
      return invoke("plugin:tray|get_by_id", { id });
    }
    static async removeById(id) {
      return invoke("plugin:tray|remove_by_id", { id });
    }
  }
  const tray = Object.freeze({ TrayIcon });

  // The window and webview this script runs in; queries go to the host.
  const size = (value) => new PhysicalSize(value.width, value.height);
  const position = (value) => new PhysicalPosition(value.x, value.y);
  class Window {
    constructor(label) {
      this.label = label;
    }
    call(command, args = {}) {
      return invoke(`plugin:window|${command}`, { label: this.label, ...args });
    }
    async innerSize() {
      return size(await this.call("inner_size"));
    }
    async outerSize() {
      return size(await this.call("outer_size"));
    }
    async innerPosition() {
      return position(await this.call("inner_position"));
    }
    async outerPosition() {
      return position(await this.call("outer_position"));
    }
    scaleFactor() {
      return this.call("scale_factor");
    }
    title() {
      return this.call("title");
    }
    theme() {
      return this.call("theme");
    }
    isAlwaysOnTop() {
      return this.call("is_always_on_top");
    }
    isClosable() {
      return this.call("is_closable");
    }
    isDecorated() {
      return this.call("is_decorated");
    }
    isEnabled() {
      return this.call("is_enabled");
    }
    isFocused() {
      return this.call("is_focused");
    }
    isFullscreen() {
      return this.call("is_fullscreen");
    }
    isMaximizable() {
      return this.call("is_maximizable");
    }
    isMaximized() {
      return this.call("is_maximized");
    }
    isMinimizable() {
      return this.call("is_minimizable");
    }
    isMinimized() {
      return this.call("is_minimized");
    }
    isResizable() {
      return this.call("is_resizable");
    }
    isVisible() {
      return this.call("is_visible");
    }
    toggleMaximize() {
      return this.call("internal_toggle_maximize");
    }
    listen(name, handler) {
      return listen(name, handler, { target: this.label });
    }
    emit(name, payload) {
      return event.emit(name, payload);
    }
  }
  const MAIN = "main";
  const windowApi = Object.freeze({
    Window,
    getCurrentWindow: () => new Window(MAIN),
    getAllWindows: async () => (await invoke("plugin:window|get_all_windows")).map((label) => new Window(label)),
    availableMonitors: () => invoke("plugin:window|available_monitors"),
    currentMonitor: () => invoke("plugin:window|current_monitor", { label: MAIN }),
    primaryMonitor: () => invoke("plugin:window|primary_monitor"),
    monitorFromPoint: (x, y) => invoke("plugin:window|monitor_from_point", { x, y }),
    cursorPosition: async () => position(await invoke("plugin:window|cursor_position")),
  });

  class Webview {
    constructor(label, windowLabel) {
      this.label = label;
      this.windowLabel = windowLabel;
    }
    async position() {
      return position(await invoke("plugin:webview|webview_position", { label: this.label }));
    }
    async size() {
      return size(await invoke("plugin:webview|webview_size", { label: this.label }));
    }
  }
  const webview = Object.freeze({
    Webview,
    getCurrentWebview: () => new Webview(MAIN, MAIN),
    getAllWebviews: async () =>
      (await invoke("plugin:webview|get_all_webviews")).map((w) => new Webview(w.label, w.windowLabel)),
  });

  // The main window and its webview as one object.
  class WebviewWindow extends Window {
    async position() {
      return position(await invoke("plugin:webview|webview_position", { label: this.label }));
    }
    async size() {
      return size(await invoke("plugin:webview|webview_size", { label: this.label }));
    }
  }
  const webviewWindow = Object.freeze({
    WebviewWindow,
    getCurrentWebviewWindow: () => new WebviewWindow(MAIN),
  });

  const host = {
    app,
    core,
    dpi,
    event,
    image,
    menu,
    mocks,
    path,
    tray,
    webview,
    webviewWindow,
    window: windowApi,
  };
  define(window, "__QUILLSPAN_HOST__", host);

  // The page's own print is replaced by the host's print command, which this
  // application does not grant; printing goes through a window of its own.
  window.print = () => {
    invoke("plugin:webview|print").catch((error) => console.warn(String(error)));
  };
})();
