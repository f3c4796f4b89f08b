// The update facility as the two update commands use it: make an updater
// from the configured settings, check the feed for a newer release, and
// download, verify and start that release's installer.
//
// Every step answers a text on failure, which the commands pass on
// unchanged. Nothing here writes a reply, holds the security core's lock or
// ends the program; the install command does the last itself once the
// installer has started.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "main/trusted_update_info.h"
#include "main/update/install_guard.h"
#include "main/update/installer_command.h"
#include "main/update/installer_start.h"
#include "main/update/minisign.h"
#include "main/update/package_folder.h"
#include "main/update/platform.h"
#include "main/update/version.h"
#include "main/update_facility.h"
#include "primitives/result.h"

namespace ombrevale::shell::update {

// The install command's own answers.
inline constexpr std::string_view kAlreadyInstallingText = "An update is already being installed";
inline constexpr std::string_view kNoNewerUpdateText = "No newer trusted update is available";

// Fits any real installer; a larger download is refused as it arrives.
inline constexpr std::size_t kMaxPackageBytes = std::size_t{512} << 20;
inline constexpr std::size_t kMaxReleaseDescriptionBytes = std::size_t{1} << 20;
// A package under a plain (not prehashed) minisign signature is read back
// into memory to be verified, so it may not be larger than this.
inline constexpr std::size_t kMaxPlainSignedPackageBytes = std::size_t{32} << 20;

struct UpdateOptions {
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    std::chrono::milliseconds feed_timeout{std::chrono::seconds(60)};
    std::chrono::milliseconds package_timeout{std::chrono::minutes(30)};
    // The cap on the package, and on what a ZIP package unpacks to.
    std::size_t max_package_bytes = kMaxPackageBytes;
    // The feed key of this build; tests name others.
    std::string platform = std::string(running_platform());
    // Where the installation's private folder is made; empty for the
    // system's temporary folder.
    std::filesystem::path package_parent;
    // Whether the installer is asked to start the program again, and with
    // which arguments (the running program's own, after its path).
    bool relaunch = true;
    std::vector<std::string> program_arguments;
    // Trust only this PEM file's certificates for the feed and the package.
    // For tests with their own certificate authority; the program never sets
    // it, and it is never read from the environment.
    std::optional<std::filesystem::path> ca_bundle;
    // Abandons a download soon after a stop is requested (a dropped task).
    std::stop_token stop;
    // Starts the placed installer; empty: start_installer. A test harness
    // records the command here instead of running it.
    std::function<Expected<StartedInstaller, std::string>(const InstallerCommand&)> start_installer;
};

// A newer release, as the feed describes it for this platform.
struct AvailableUpdate {
    std::string version;  // canonical semantic version text
    std::optional<std::string> notes;
    std::string url;        // the package's https address
    std::string signature;  // Base64 of its minisign signature file
};

class Updater {
  public:
    // Checks everything the configuration and build fix before any network
    // access: an https endpoint (empty: "no update endpoint is configured")
    // with a host when a certificate is configured for it, a readable
    // minisign public key, a known Windows install mode, the running version
    // as a semantic version, a known platform. The feed, and packages on the
    // feed's host, are then fetched trusting the settings' certificate for
    // that host on top of the system's store (or the test bundle).
    [[nodiscard]] static Expected<Updater, std::string> make(const UpdateFacilitySettings& settings,
                                                             std::string_view running_version,
                                                             UpdateOptions options = {});

    // Fetches the release description (at most 1 MiB). Status 204: no newer
    // release. Any other status outside 200-299 is an error naming it.
    // Otherwise reads it strictly (release.h); a version not above the
    // running one is no newer release. For a newer one, the entry of this
    // platform must exist. Nothing is downloaded or verified here.
    [[nodiscard]] Expected<std::optional<AvailableUpdate>, std::string> check() const;

    // Downloads `update`'s package (at most max_package_bytes, or
    // kMaxPlainSignedPackageBytes under a plain signature; a 2xx status is
    // required) straight into its file in a fresh private folder
    // (PackageDownload, package_folder.h), hashing it as it arrives; then
    // verifies its minisign signature against the configured key from that
    // file (the hash read back must equal the one that arrived), and only
    // then places it and starts its installer (installer_command.h,
    // installer_start.h, or options.start_installer). The signature is read
    // before the download. Memory stays bounded whatever the package's size.
    // A Windows Installer package is refused where there is no Windows
    // Installer. On any failure nothing has been started and the folder is
    // removed. `guard` shows that the caller holds the installation flag.
    [[nodiscard]] Expected<StartedInstaller, std::string> download_and_install(
        const AvailableUpdate& update, const UpdateInstallGuard& guard) const;

  private:
    Updater() = default;
    // Builds the placed installer's command and starts it.
    [[nodiscard]] Expected<StartedInstaller, std::string> start(
        const PlacedInstaller& placed) const;

    UpdateFacilitySettings settings_;
    MinisignPublicKey key_;
    InstallMode mode_ = InstallMode::BasicUi;
    SemanticVersion running_;
    std::string user_agent_;
    UpdateOptions options_;
};

// check_trusted_update's work: make the updater and check. nullopt when no
// newer release exists; otherwise its version and notes.
[[nodiscard]] Expected<std::optional<TrustedUpdateInfo>, std::string> check_for_update(
    const UpdateFacilitySettings& settings, std::string_view running_version,
    const UpdateOptions& options = {});

// install_trusted_update's work once it holds the flag: make the updater,
// check afresh, then download, verify and start. nullopt when no newer
// release exists (the command answers kNoNewerUpdateText). On success the
// installer is running and the caller must end the program at once with
// exit code 0, writing no reply.
[[nodiscard]] Expected<std::optional<StartedInstaller>, std::string> download_verify_and_start(
    const UpdateFacilitySettings& settings, std::string_view running_version,
    const UpdateInstallGuard& guard, const UpdateOptions& options = {});

}  // namespace ombrevale::shell::update
