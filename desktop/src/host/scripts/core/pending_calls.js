// What waits for the host: the calls it has not answered yet and the
// channels it sends messages to, each under the id that the page gave it.
// The host reaches them by script, through the window's
// __quillspanBridgeAnswer and __quillspanBridgeChannel.
/* exported createPendingCalls, createChannels */
function createPendingCalls() {
  "use strict";
  const pending = new Map();
  let next = 1;
  return Object.freeze({
    // Keeps a new call's resolve and reject; answers its id.
    add(resolve, reject) {
      const id = next++;
      pending.set(id, { resolve, reject });
      return id;
    },
    // Settles call `id` once: resolves it with `value` when `ok`, else
    // rejects it with `value`. An id that is unknown or already settled is
    // ignored.
    settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    // Forgets call `id` without settling it (its message never left).
    drop(id) {
      pending.delete(id);
    },
    get size() {
      return pending.size;
    },
  });
}

// The channels: `Channel` is the class the page passes as a command argument
// (its JSON form names its id), `deliver` hands the host's message to the
// open channel `id`, in the order the host sends them.
function createChannels() {
  "use strict";
  const open = new Map();
  let next = 1;

  class Channel {
    constructor(onmessage) {
      this.id = next++;
      this.onmessage = typeof onmessage === "function" ? onmessage : () => {};
      open.set(this.id, this);
    }
    close() {
      open.delete(this.id);
    }
    toJSON() {
      return { __quillspanChannel: this.id };
    }
  }

  function deliver(id, message) {
    const channel = open.get(id);
    if (channel) channel.onmessage(message);
  }

  return Object.freeze({ Channel, deliver });
}
