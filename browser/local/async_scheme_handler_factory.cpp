#include "browser/local/async_scheme_handler_factory.h"

#include "browser/local/async_resource_handler.h"

namespace quillora {

AsyncSchemeHandlerFactory::AsyncSchemeHandlerFactory() : pool_(std::make_shared<ThreadPool>(1)) {}

std::shared_ptr<runtime::ResourceHandler> AsyncSchemeHandlerFactory::Create(
    std::shared_ptr<runtime::Browser> /*browser*/, std::shared_ptr<runtime::Frame> /*frame*/,
    const std::string& /*schemeName*/, std::shared_ptr<runtime::Request> /*request*/) {
    return std::make_shared<AsyncResourceHandler>(createHostHandler(), pool_);
}

}  // namespace quillora
