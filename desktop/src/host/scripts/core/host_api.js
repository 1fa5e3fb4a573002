// The host's global API object (window.__QUILLSPAN_HOST__ without the
// services' members): every member reaches the host through `invoke(cmd,
// args)`; `Channel` is the class of the channels passed as arguments;
// `setMockHandler(handler)` makes `invoke` answer with `handler(cmd, args)`
// (null: the host again).
/* exported createHostApi */
function createHostApi(bridge) {
  "use strict";
  const { invoke, Channel, setMockHandler } = bridge;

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
      setMockHandler(handler);
    },
    clearMocks() {
      setMockHandler(null);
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

  return {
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
}
