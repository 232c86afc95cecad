#include "shell/page_api_script.h"

#include <nlohmann/json.hpp>

#include "shell/event_emitter.h"

namespace shell {
namespace {

// invoke() posts {cmd, args: JSON text} to the reply handler, with a long
// text argument as {member, text} beside it; the shell
// answers with the JSON text of {ok, value | bytes (base64) | error}, or,
// for a result with a long text, with the member's name, that JSON text and
// the long text in one string: the long text becomes that member of the
// result, and is never parsed. A long text of several pieces comes a piece a
// reply, each asked for with {more: id}; joined into one string unless the
// caller asked for it in pieces (invoke's third argument, {textInPieces}).
// Listening is also announced to the shell so it knows whether the page may
// cancel a close. Events come
// as JSON text: a listener gets the parsed value, or the text itself when it
// asked for it (asText), and the text is parsed only when some listener
// wants the value.
constexpr const char* kScript = R"JS(
(function () {
  "use strict";
  const channel = window.webkit.messageHandlers.tolmo;
  const listeners = new Map();
  let nextId = 1;

  function decodeBytes(text) {
    const raw = atob(text);
    const out = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
    return out;
  }

  // A long text comes after the answer's JSON in the same string,
  // "\x01member\nJSON\nlong text", and becomes that member of the result.
  function split(got) {
    if (typeof got !== "string" || got.charCodeAt(0) !== 1) return { text: got, beside: null };
    const afterMember = got.indexOf("\n");
    const afterJson = afterMember < 0 ? -1 : got.indexOf("\n", afterMember + 1);
    if (afterJson < 0) return { text: null, beside: null };
    return {
      text: got.slice(afterMember + 1, afterJson),
      beside: { member: got.slice(1, afterMember), text: got.slice(afterJson + 1) },
    };
  }

  function withMember(cmd, value, beside) {
    const fits = value !== null && typeof value === "object" &&
      Object.prototype.hasOwnProperty.call(value, beside.member) && value[beside.member] === null;
    if (!fits) throw doesNotFit(cmd);
    value[beside.member] = beside.text;
    return value;
  }

  function doesNotFit(cmd) {
    return new Error(cmd + " got an answer from the shell that does not fit together");
  }

  // A long text of more than one piece comes with its first piece only; the
  // reply says how many more to ask for, one reply each, so that no single
  // hand-over holds the page's thread for long. All its pieces, in order.
  async function piecesOf(cmd, first, more) {
    if (more === undefined) return [first];
    if (more === null || !Number.isSafeInteger(more.id) || !Number.isSafeInteger(more.pieces)) throw doesNotFit(cmd);
    const pieces = [first];
    for (let i = 0; i < more.pieces; i++) {
      const piece = await channel.postMessage({ more: more.id }).catch((err) => {
        throw new Error(cmd + ": " + (err instanceof Error ? err.message : String(err)));
      });
      if (typeof piece !== "string") throw doesNotFit(cmd);
      pieces.push(piece);
    }
    return pieces;
  }

  // With inPieces a text of several pieces stays an array of them: joined,
  // tens of megabytes would be made one string in one long task.
  async function answer(cmd, got, inPieces) {
    const { text, beside } = split(got);
    const reply = typeof text === "string" ? JSON.parse(text) : null;
    if (reply === null || typeof reply !== "object") throw new Error(cmd + " got no answer from the shell");
    if (!reply.ok) throw reply.error;
    if (reply.bytes !== undefined) return decodeBytes(reply.bytes);
    if (beside === null) return reply.value;
    const pieces = await piecesOf(cmd, beside.text, reply.more);
    beside.text = pieces.length === 1 ? pieces[0] : inPieces ? pieces : pieces.join("");
    return withMember(cmd, reply.value, beside);
  }

  // A text argument this long travels beside the arguments' JSON, which holds
  // null in its place: written as JSON it would hold the page's thread.
  const LONG_TEXT = 1 << 20;

  function longMember(args) {
    if (args === null || typeof args !== "object" || Array.isArray(args)) return null;
    for (const key of Object.keys(args)) if (typeof args[key] === "string" && args[key].length >= LONG_TEXT) return key;
    return null;
  }

  function invoke(cmd, args, how) {
    const name = String(cmd);
    const inPieces = how !== undefined && how !== null && how.textInPieces === true;
    const all = args === undefined ? {} : args;
    const member = longMember(all);
    // Made UTF-8 on the way, a lone surrogate would silently become U+FFFD.
    if (member !== null && !all[member].isWellFormed()) {
      return Promise.reject(name + ": the text of " + member + " is not Unicode text (it holds a lone surrogate)");
    }
    const message = member === null
      ? { cmd: name, args: JSON.stringify(all) }
      : { cmd: name, args: JSON.stringify({ ...all, [member]: null }), member, text: all[member] };
    return channel.postMessage(message).then((reply) => answer(name, reply, inPieces));
  }

  function listen(event, handler, asText) {
    const id = nextId++;
    listeners.set(id, { event: String(event), handler, asText: asText === true });
    invoke("plugin:event|listen", { event: String(event) }).catch(() => {});
    return id;
  }

  function unlisten(id) {
    const entry = listeners.get(id);
    if (!entry) return;
    listeners.delete(id);
    invoke("plugin:event|unlisten", { event: entry.event }).catch(() => {});
  }

  function dispatch(event, text) {
    let parsed = false;
    let value;
    for (const entry of Array.from(listeners.values())) {
      if (entry.event !== event) continue;
      try {
        if (!entry.asText && !parsed) {
          value = JSON.parse(text);
          parsed = true;
        }
        entry.handler(entry.asText ? text : value);
      } catch (err) {
        console.error("listener for " + event + " failed:", err);
      }
    }
  }

  // Drag region: pressing on an element carrying the attribute and moving
  // moves the window; a double click toggles maximize. The move starts on
  // the first motion, so a plain click leaves the pointer to the page and
  // the second click of a double click still arrives.
  const DRAG_ATTRIBUTE = "data-tolmo-drag-region";
  let dragArmed = false;
  document.addEventListener("mousedown", (e) => {
    dragArmed = false;
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(DRAG_ATTRIBUTE)) return;
    e.preventDefault();
    if (e.detail === 2) {
      invoke("plugin:window|internal_toggle_maximize").catch(() => {});
    } else {
      dragArmed = true;
    }
  });
  document.addEventListener("mousemove", (e) => {
    if (!dragArmed) return;
    dragArmed = false;
    if (e.buttons & 1) invoke("plugin:window|start_dragging").catch(() => {});
  });
  document.addEventListener("mouseup", () => {
    dragArmed = false;
  });

  Object.defineProperty(window, "__TOLMO__", {
    value: Object.freeze({
      label: LABEL,
      osType: "linux",
      invoke,
      listen,
      unlisten,
      __dispatch: dispatch,
    }),
    writable: false,
    configurable: false,
  });
})();
)JS";

}  // namespace

std::string page_api_script(std::string_view window_label) {
  std::string script = kScript;
  const std::string label = to_json_text(nlohmann::json(std::string(window_label)));
  script.replace(script.find("LABEL"), 5, label);
  return script;
}

}  // namespace shell
