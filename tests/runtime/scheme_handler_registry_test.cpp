/*
 * Factories are looked up by scheme and host, and both compare without regard to case. An empty
 * host registers a factory for every host of its scheme. Registering again replaces the entry, a
 * null factory removes it, and clearing removes every entry.
 */
#include "runtime/scheme_handler_registry.h"

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

// This factory makes no handlers; the tests compare only which factory instance a lookup returns.
class NamedFactory : public SchemeHandlerFactory {
  public:
    std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser>, std::shared_ptr<Frame>,
                                            const std::string&, std::shared_ptr<Request>) override {
        return nullptr;
    }
};

TEST(SchemeHandlerRegistryTest, FindsFactoriesBySchemeAndHost) {
    SchemeHandlerRegistry registry;
    auto themes = std::make_shared<NamedFactory>();
    auto files = std::make_shared<NamedFactory>();
    auto anyHost = std::make_shared<NamedFactory>();
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("http", "themes", themes));
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("HTTP", "FileSystem", files));
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("app", "", anyHost));

    // https is a separate scheme and example.com has no entry, so both give nullptr, and an empty
    // scheme matches nothing.
    const std::tuple<std::string, std::string, std::shared_ptr<SchemeHandlerFactory>> cases[] = {
        {"http", "themes", themes},       {"Http", "THEMES", themes},
        {"http", "filesystem", files},    {"https", "themes", nullptr},
        {"http", "example.com", nullptr}, {"app", "anything", anyHost},
        {"", "themes", nullptr},
    };
    for (const auto& [scheme, host, expected] : cases) {
        SCOPED_TRACE(scheme + "://" + host);
        EXPECT_EQ(registry.FactoryFor(scheme, host), expected);
    }
}

TEST(SchemeHandlerRegistryTest, NullFactoryRemovesAndClearRemovesAll) {
    SchemeHandlerRegistry registry;
    auto first = std::make_shared<NamedFactory>();
    auto second = std::make_shared<NamedFactory>();
    // An empty scheme is refused, so the next registration starts from an empty registry.
    EXPECT_FALSE(registry.RegisterSchemeHandlerFactory("", "themes", first));
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("http", "themes", first));
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("http", "themes", second));
    EXPECT_EQ(registry.FactoryFor("http", "themes"), second);  // the later one replaces
    // Registering nullptr succeeds and removes the entry instead of storing a null.
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("http", "themes", nullptr));
    EXPECT_EQ(registry.FactoryFor("http", "themes"), nullptr);

    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("http", "a", first));
    ASSERT_TRUE(registry.RegisterSchemeHandlerFactory("http", "b", second));
    registry.ClearSchemeHandlerFactories();
    EXPECT_EQ(registry.FactoryFor("http", "a"), nullptr);
    EXPECT_EQ(registry.FactoryFor("http", "b"), nullptr);
}

}  // namespace
}  // namespace quillora::runtime
