/*
 * Builds the script installed into each document as text, together with the expression the runtime
 * evaluates to call back into that script. bridgeScript substitutes the bridge origin, the page
 * target and the key into a raw template as JSON string literals. The script posts synchronous
 * requests whose bodies are the ones decodeBridgeRequest reads: "context" carries t and u and is
 * answered with the context number c and the global bindings g. "call" carries c, f and the
 * encoded arguments a, "menu" carries c, x, y and l, and "drag" carries c, f and l.
 * pageFunctionCall reaches window[KEY + "_invoke"], which the script defines only after a
 * successful context answer; it ignores a call whose context does not match or whose id names no
 * function the page passed out.
 */
#include "runtime/chromium/bridge_script.h"

#include <nlohmann/json.hpp>

namespace quillora::runtime {
namespace {

// Placeholders: @ORIGIN@, @TARGET@, @KEY@ (JSON strings).
constexpr const char* kTemplate = R"JS((function () {
  'use strict';
  const ORIGIN = @ORIGIN@, TARGET = @TARGET@, KEY = @KEY@;
  const linkBinding = window[KEY];
  try { delete window[KEY]; } catch (e) {}
  if (Object.prototype.hasOwnProperty.call(window, KEY + '_invoke')) return;
  function post(path, body) {
    try {
      const x = new XMLHttpRequest();
      x.open('POST', ORIGIN + '/' + path, false);
      x.setRequestHeader('Content-Type', 'text/plain');
      x.send(JSON.stringify(body));
      return x.status === 200 ? JSON.parse(x.responseText) : null;
    } catch (e) { return null; }
  }
  const OURS = Symbol('quillora');
  const pageFunctions = [];
  const ours = new Map();
  let context = 0;
  function enc(v, depth) {
    if (depth > 32) return { t: 'u' };
    if (v === undefined) return { t: 'u' };
    if (v === null) return { t: 'n' };
    switch (typeof v) {
      case 'boolean': return { t: 'b', v: v };
      case 'number':
        if (Number.isInteger(v) && v >= -2147483648 && v <= 2147483647) return { t: 'i', v: v };
        return Number.isFinite(v) ? { t: 'd', v: v } : { t: 'd', x: String(v) };
      case 'string': return { t: 's', v: v };
      case 'function':
        if (v[OURS]) return { t: 'f', id: v[OURS] };
        pageFunctions.push(v);
        return { t: 'pf', id: pageFunctions.length - 1 };
      case 'object':
        if (Array.isArray(v)) return { t: 'a', e: v.map(function (e) { return enc(e, depth + 1); }) };
        return { t: 'o', p: Object.keys(v).map(function (k) { return [k, enc(v[k], depth + 1)]; }) };
      default: return { t: 'u' };
    }
  }
  function members(target, list) {
    for (const [k, e] of list || []) target[k] = dec(e);
    return target;
  }
  function dec(e) {
    switch (e && e.t) {
      case 'n': return null;
      case 'b': case 'i': case 's': return e.v;
      case 'd': return 'x' in e ? Number(e.x) : e.v;
      case 'a': return e.e.map(dec);
      case 'o': return members({}, e.p);
      case 'pf': return pageFunctions[e.id];
      case 'f': {
        if (ours.has(e.id)) return ours.get(e.id);
        const id = e.id;
        const f = ({ [e.n]: function () {
          const r = post('call', { c: context, f: id, a: Array.prototype.map.call(arguments, function (a) { return enc(a, 0); }) });
          if (r === null) return undefined;
          if ('e' in r) throw new Error(r.e);
          return dec(r.r);
        } })[e.n];
        Object.defineProperty(f, OURS, { value: id });
        ours.set(id, f);
        return members(f, e.p);
      }
      default: return undefined;
    }
  }
  const answer = post('context', { t: TARGET, u: String(location.href) });
  if (answer === null) return;
  context = answer.c;
  members(window, answer.g);
  Object.defineProperty(window, KEY + '_invoke', { value: function (c, id, args) {
    if (c !== context || typeof pageFunctions[id] !== 'function') return;
    pageFunctions[id].apply(undefined, args.map(dec));
  } });
  if (typeof linkBinding === 'function') linkBinding(String(context));
  window.addEventListener('contextmenu', function (event) {
    const link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    const r = post('menu', { c: context, x: event.clientX, y: event.clientY, l: link ? link.href : '' });
    if (r !== null && !r.show) { event.preventDefault(); event.stopImmediatePropagation(); }
  }, true);
  let refused = false;
  window.addEventListener('dragenter', function (event) {
    const types = Array.from((event.dataTransfer && event.dataTransfer.types) || []);
    const r = post('drag', { c: context, f: types.indexOf('Files') >= 0, l: types.indexOf('text/uri-list') >= 0 });
    refused = r !== null && r.refuse;
    if (refused) { event.preventDefault(); event.stopImmediatePropagation(); }
  }, true);
  for (const name of ['dragover', 'drop']) {
    window.addEventListener(name, function (event) {
      if (!refused) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    }, true);
  }
})();
)JS";

// Replaces every occurrence of the placeholder. Each search resumes just past the inserted value,
// so text inside a value is never taken for this same placeholder.
void replace(std::string& text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

// Each value goes in through json dump, which yields a double-quoted string with quotes,
// backslashes and control characters escaped. The script therefore reads each value as one string
// literal rather than as code.
std::string bridgeScript(const std::string& targetId, const std::string& key) {
    std::string script = kTemplate;
    // ORIGIN is the base of every post: requests go to ORIGIN + "/" + path, and
    // decodeBridgeRequest receives only the part after that slash.
    replace(script, "@ORIGIN@", nlohmann::json(kBridgeOrigin).dump());
    replace(script, "@TARGET@", nlohmann::json(targetId).dump());
    replace(script, "@KEY@", nlohmann::json(key).dump());
    return script;
}

// Example: key "k", context 3, function 5 and arguments "[]" give window["k_invoke"](3, 5, []).
// The arguments go in unquoted, so they must already be a JSON array of bridge values, which the
// script decodes element by element with dec before applying the page function.
std::string pageFunctionCall(const std::string& key, long long contextId, long long functionId,
                             const std::string& encodedArguments) {
    return "window[" + nlohmann::json(key + "_invoke").dump() + "](" + std::to_string(contextId) +
           ", " + std::to_string(functionId) + ", " + encodedArguments + ")";
}

}  // namespace quillora::runtime
