// The update facility as a plug-in of the application: it carries the
// update feed's address, the public key releases are signed with and the
// Windows installer's mode, and makes them managed state for the update
// commands.
#pragma once

#include <string>
#include <string_view>

#include "webview/builder.h"

namespace ombrevale::shell {

struct UpdateFacilitySettings {
    std::string endpoint;              // the release description's https address
    std::string public_key;            // verifies the signature of a release
    std::string windows_install_mode;  // how the Windows installer runs
    // PEM certificates accepted for the endpoint's host on top of the
    // system's trust (a feed with a certificate of its own); empty: none.
    std::string certificate_pem;
};

class UpdateFacility final : public webview::Plugin {
  public:
    explicit UpdateFacility(UpdateFacilitySettings settings) : settings_(std::move(settings)) {}

    // "updater".
    [[nodiscard]] std::string_view name() const override;

    // Refuses an endpoint that is not an https address (updates are never
    // fetched in clear), then registers a copy of the settings as the managed
    // value of type UpdateFacilitySettings; refuses when one is already
    // registered, so the settings the commands find are always these.
    [[nodiscard]] Expected<void, std::string> initialise(const webview::AppHandle& app) override;

  private:
    UpdateFacilitySettings settings_;
};

}  // namespace ombrevale::shell
