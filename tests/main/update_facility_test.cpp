/*
 * Checks that UpdateFacility, added to a builder as a plugin, lets the headless application start
 * only when its settings name an https endpoint with a host. On success the settings become
 * application state that state<UpdateFacilitySettings>() returns. A refused start must report an
 * error beginning with "updater: " and register nothing. A second facility in the same builder
 * makes the start fail, but the first facility's registered settings are kept.
 */
#include "main/update_facility.h"

#include <gtest/gtest.h>

#include <vector>

#include "main/shell_app.h"

namespace ombrevale::shell {
namespace {

// Only the endpoint varies between cases; the key and the "passive" install mode are fixed so the
// accepted case can compare each registered field. The trailing {} value-initializes the last
// member.
UpdateFacilitySettings settings_with(std::string endpoint) {
    return {std::move(endpoint), "dW50cnVzdGVkIGNvbW1lbnQ=", "passive", {}};
}

TEST(UpdateFacility, RegistersItsSettingsOnlyForAnHttpsEndpoint) {
    struct Case {
        std::string endpoint;
        bool accepted;
    };
    // Only the first case has the https scheme and a host. Plain http, text with no scheme, the
    // bare scheme and the empty string must all be refused.
    const std::vector<Case> cases{
        {"https://updates.ombrevale.example/latest.json", true},
        {"http://updates.ombrevale.example/latest.json", false},
        {"HTTPS-less", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        // Each case builds its own builder, temporary root and app, so a refused start cannot
        // leave state behind for the next case.
        webview::Builder builder;
        builder.plugin(std::make_unique<UpdateFacility>(settings_with(c.endpoint)));
        test::TempDir root;
        webview::HeadlessApp app(std::move(builder), test::test_context(),
                                 test::private_environment(root.path()));
        auto started = app.start();
        EXPECT_EQ(started.has_value(), c.accepted);
        auto registered = app.app().state<UpdateFacilitySettings>();
        if (c.accepted) {
            ASSERT_NE(registered, nullptr);
            EXPECT_EQ(registered->endpoint, c.endpoint);
            EXPECT_EQ(registered->public_key, "dW50cnVzdGVkIGNvbW1lbnQ=");
            EXPECT_EQ(registered->windows_install_mode, "passive");
        } else {
            // rfind from position 0 only matches at the very start, so a result of 0 means the
            // error begins with the prefix.
            EXPECT_EQ(started.error().rfind("updater: ", 0), 0u) << started.error();
            EXPECT_EQ(registered, nullptr);
        }
    }
}

TEST(UpdateFacility, ASecondFacilityDoesNotReplaceTheFirstsSettings) {
    webview::Builder builder;
    builder.plugin(std::make_unique<UpdateFacility>(settings_with("https://a.example/u.json")));
    builder.plugin(std::make_unique<UpdateFacility>(settings_with("https://b.example/u.json")));
    test::TempDir root;
    webview::HeadlessApp app(std::move(builder), test::test_context(),
                             test::private_environment(root.path()));
    // start() holds a value only on success, so this expects the second facility to make the start
    // fail.
    EXPECT_FALSE(app.start());
    // The registered settings are still the first facility's. The pointer is dereferenced
    // unchecked, so a missing registration would crash the test rather than fail it.
    EXPECT_EQ(app.app().state<UpdateFacilitySettings>()->endpoint, "https://a.example/u.json");
}

}  // namespace
}  // namespace ombrevale::shell
