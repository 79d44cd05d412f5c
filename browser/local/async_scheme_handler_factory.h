// The scheme handler factory of one local host: owns the host's worker (a
// pool of one thread) and makes, for every request, an AsyncResourceHandler
// with a new host handler. Requests of frames that are not the application's
// own pages (AppPages) get a handler that refuses them (403) and does
// nothing else.
//
// Created on the UI thread when the browser context is ready and shared by
// the runtime's registry (shared_ptr); Create runs on the IO thread. The
// worker lives as long as the factory: releasing the factory runs the queued
// requests and joins the worker. Each host overrides createHostHandler.
#pragma once

#include <memory>

#include "browser/core/app_pages.h"
#include "browser/local/host_handler.h"
#include "browser/local/thread_pool.h"
#include "platform/thread_checker.h"
#include "runtime/scheme_handler_factory.h"

namespace quillora {

class AsyncSchemeHandlerFactory : public runtime::SchemeHandlerFactory {
  public:
    // Serves the frames of `pages`.
    explicit AsyncSchemeHandlerFactory(AppPages pages);

    // runtime::SchemeHandlerFactory methods:
    std::shared_ptr<runtime::ResourceHandler> Create(
        std::shared_ptr<runtime::Browser> browser, std::shared_ptr<runtime::Frame> frame,
        const std::string& schemeName, std::shared_ptr<runtime::Request> request) override;

    // A new host handler for one request; called on the IO thread.
    virtual std::unique_ptr<HostHandler> createHostHandler() = 0;

  private:
    const AppPages pages_;
    std::shared_ptr<ThreadPool> pool_;
    // Bound to the IO thread by the first Create.
    platform::ThreadChecker ioThread_;
};

}  // namespace quillora
