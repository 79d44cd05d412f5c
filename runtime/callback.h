// The runtime's continuation of an asynchronous step: a resource handler that
// answered "later" calls Continue once it is ready, or Cancel to give up.
//
// Created by the runtime and handed to the handler, which may keep it and
// call it from any thread; the runtime hops back to its IO thread itself.
// Calls after the request has ended are ignored.
#pragma once

namespace quillora::runtime {

class Callback {
  public:
    virtual ~Callback() = default;

    virtual void Continue() = 0;
    virtual void Cancel() = 0;
};

}  // namespace quillora::runtime
