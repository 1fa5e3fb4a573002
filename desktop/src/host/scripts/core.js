// Quillspan host core: the command bridge and the global API object
// window.__QUILLSPAN_HOST__. Installed before any page script. The build
// puts the pieces of core/ (the byte framing, the pending-call and channel
// tables, the API object, each a function) and this closure in one
// enclosing closure, so that none of their names reaches the page.
/* global createByteFraming, createPendingCalls, createChannels, createHostApi */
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
  const calls = createPendingCalls();
  const channels = createChannels();
  const framing = createByteFraming();
  let mockHandler = null;

  const define = (target, name, value) =>
    Object.defineProperty(target, name, { value, writable: false, enumerable: false, configurable: false });

  // The JSON form of the arguments: what crosses the bridge is plain data.
  const plain = (args) => (args === undefined || args === null ? {} : JSON.parse(JSON.stringify(args)));

  // Calls that carry file bytes, or that ask for bytes in the answer, go
  // through the host's byte channel (core/byte_framing.js): the function
  // that the program's web-process module defines on this window (in the
  // editor's main frame only), taken here and removed from the window before
  // any page script runs. It takes the call's JSON text and its body and
  // answers with one ArrayBuffer.
  const byteCall = window.__quillspanByteCall;
  delete window.__quillspanByteCall;

  async function invokeWithBytes(cmd, args) {
    if (typeof byteCall !== "function") throw "The host's byte channel is missing";
    const { text, body } = await framing.frameCall(INVOKE_KEY, cmd, args);
    const answerBuffer = await new Promise((resolve, reject) => byteCall(text, body, resolve, reject));
    const answer = framing.readAnswer(answerBuffer);
    if (!answer.ok) throw answer.value;
    return answer.value;
  }

  function invoke(cmd, args = {}, options = {}) {
    if (mockHandler) return Promise.resolve().then(() => mockHandler(String(cmd), args));
    if (options?.bytes === true || framing.holdsBytes(args))
      return invokeWithBytes(String(cmd), args).catch((error) => {
        throw typeof error === "string" ? error : String(error?.message ?? error);
      });
    return new Promise((resolve, reject) => {
      const id = calls.add(resolve, reject);
      try {
        handler.postMessage({ key: INVOKE_KEY, id, cmd: String(cmd), args: plain(args) });
      } catch (error) {
        calls.drop(id);
        reject(String(error));
      }
    });
  }

  define(window, "__quillspanBridgeAnswer", calls.settle);
  define(window, "__quillspanBridgeChannel", channels.deliver);

  const host = createHostApi({
    invoke,
    Channel: channels.Channel,
    setMockHandler: (mock) => {
      mockHandler = mock;
    },
  });
  define(window, "__QUILLSPAN_HOST__", host);

  // The page's own print is replaced by the host's print command, which this
  // application does not grant; printing goes through a window of its own.
  window.print = () => {
    invoke("plugin:webview|print").catch((error) => console.warn(String(error)));
  };
})();
