/*
 * Each factory's createHostHandler makes a fresh host handler per request, handing it the
 * factory's own copy of the set-up or start-address function. registerLocalHostFactories builds
 * the four factories from one LocalHostServices and passes each to a registrar under "http". The
 * second overload wraps a runtime registry as that registrar, so tests can supply their own.
 */
#include "browser/local/local_host_factories.h"

#include "browser/local/filesystem_host_handler.h"
#include "browser/local/notifications_host_handler.h"

namespace quillora {

std::unique_ptr<HostHandler> FilesystemSchemeHandlerFactory::createHostHandler() {
    return std::make_unique<FilesystemHostHandler>();
}

std::unique_ptr<HostHandler> NotificationsSchemeHandlerFactory::createHostHandler() {
    return std::make_unique<NotificationsHostHandler>();
}

std::unique_ptr<HostHandler> ThemesSchemeHandlerFactory::createHostHandler() {
    return std::make_unique<ThemesHostHandler>(setup_);
}

std::unique_ptr<HostHandler> InitialLoadSchemeHandlerFactory::createHostHandler() {
    return std::make_unique<InitialLoadHostHandler>(startAddress_);
}

bool registerLocalHostFactories(const FactoryRegistrar& registrar,
                                const LocalHostServices& services) {
    // Every factory gets the same appPages; only themes and initialload take a second service.
    const std::pair<const char*, std::shared_ptr<runtime::SchemeHandlerFactory>> hosts[] = {
        {"filesystem", std::make_shared<FilesystemSchemeHandlerFactory>(services.appPages)},
        {"notifications", std::make_shared<NotificationsSchemeHandlerFactory>(services.appPages)},
        {"themes",
         std::make_shared<ThemesSchemeHandlerFactory>(services.appPages, services.themesSetup)},
        {"initialload", std::make_shared<InitialLoadSchemeHandlerFactory>(services.appPages,
                                                                          services.startAddress)},
    };
    bool registered = true;
    for (const auto& [host, factory] : hosts) {
        // The registrar is called before the && so that one failure does not skip the later hosts;
        // the result is false if any of them failed.
        registered = registrar("http", host, factory) && registered;
    }
    return registered;
}

bool registerLocalHostFactories(runtime::SchemeHandlerRegistry& registry,
                                const LocalHostServices& services) {
    return registerLocalHostFactories(
        [&registry](const std::string& scheme, const std::string& host,
                    std::shared_ptr<runtime::SchemeHandlerFactory> factory) {
            // The registry's answer is passed through unchanged as this host's success.
            return registry.RegisterSchemeHandlerFactory(scheme, host, std::move(factory));
        },
        services);
}

}  // namespace quillora
