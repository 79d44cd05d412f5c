// The scheme handler factories of the four local hosts, and their
// registration under the scheme "http".
//
// Created and registered on the UI thread when the browser context is ready;
// the runtime calls them on its IO thread. Each owns its host's worker.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser/local/async_scheme_handler_factory.h"
#include "browser/local/initial_load_host_handler.h"
#include "browser/local/themes_host_handler.h"
#include "runtime/scheme_handler_registry.h"

namespace quillora {

class FilesystemSchemeHandlerFactory : public AsyncSchemeHandlerFactory {
  public:
    using AsyncSchemeHandlerFactory::AsyncSchemeHandlerFactory;
    std::unique_ptr<HostHandler> createHostHandler() override;
};

class NotificationsSchemeHandlerFactory : public AsyncSchemeHandlerFactory {
  public:
    using AsyncSchemeHandlerFactory::AsyncSchemeHandlerFactory;
    std::unique_ptr<HostHandler> createHostHandler() override;
};

class ThemesSchemeHandlerFactory : public AsyncSchemeHandlerFactory {
  public:
    ThemesSchemeHandlerFactory(AppPages pages, ThemesSetup setup)
        : AsyncSchemeHandlerFactory(std::move(pages)), setup_(std::move(setup)) {}
    std::unique_ptr<HostHandler> createHostHandler() override;

  private:
    const ThemesSetup setup_;
};

class InitialLoadSchemeHandlerFactory : public AsyncSchemeHandlerFactory {
  public:
    InitialLoadSchemeHandlerFactory(AppPages pages, StartAddress startAddress)
        : AsyncSchemeHandlerFactory(std::move(pages)), startAddress_(std::move(startAddress)) {}
    std::unique_ptr<HostHandler> createHostHandler() override;

  private:
    const StartAddress startAddress_;
};

// What the hosts need from the rest of the program: the settings endpoints
// of "themes", the start addresses for "initialload" and the pages they
// serve (by default none).
struct LocalHostServices {
    ThemesSetup themesSetup;
    StartAddress startAddress;
    AppPages appPages;
};

// Registers one factory for a scheme and host: the runtime's
// runtime::RegisterSchemeHandlerFactory, or a registry of a test's own.
using FactoryRegistrar =
    std::function<bool(const std::string& scheme, const std::string& host,
                       std::shared_ptr<runtime::SchemeHandlerFactory> factory)>;

// Registers "filesystem", "notifications", "themes" and "initialload" (in
// that order) under "http"; false when a registration fails.
bool registerLocalHostFactories(const FactoryRegistrar& registrar,
                                const LocalHostServices& services);
bool registerLocalHostFactories(runtime::SchemeHandlerRegistry& registry,
                                const LocalHostServices& services);

}  // namespace quillora
