// One page context: the script world of one document of one frame. A new
// context exists for every frame, every load, iframes included.
//
// Created by the page bridge on the RENDERER thread and used there only.
#pragma once

#include "runtime/browser.h"
#include "runtime/v8_value.h"

#include <cstdint>
#include <memory>

namespace quillora::runtime {

class V8Context;
using V8ContextRef = std::shared_ptr<V8Context>;

class V8Context {
  public:
    V8Context(std::int64_t id, BrowserRef browser, FrameRef frame)
        : id_(id),
          browser_(std::move(browser)),
          frame_(std::move(frame)),
          global_(V8Value::CreateObject()) {}

    std::int64_t id() const { return id_; }
    BrowserRef GetBrowser() const { return browser_; }
    FrameRef GetFrame() const { return frame_; }
    // What is set here appears on the page's global object (window) before
    // the page's own scripts run, when set during OnContextCreated.
    V8ValueRef GetGlobal() const { return global_; }
    bool IsSame(const V8ContextRef& other) const { return other && other->id_ == id_; }
    bool IsValid() const { return valid_; }
    void invalidate() { valid_ = false; }

    // The context whose handler runs now (in OnContextCreated or a function
    // call of the page); null outside them.
    static V8ContextRef GetCurrentContext();
    static V8ContextRef GetEnteredContext() { return GetCurrentContext(); }
    static void setCurrent(V8ContextRef context);

  private:
    std::int64_t id_;
    BrowserRef browser_;
    FrameRef frame_;
    V8ValueRef global_;
    bool valid_ = true;
};

}  // namespace quillora::runtime
