/*
 * Implements the updater. Updater::make validates the configuration before any network access, and
 * check fetches and reads the feed. download_and_install streams the package into a private
 * folder, verifies its minisign signature from that file, then places the package and starts the
 * installer through start. The two free functions chain make and check, and for installing
 * download_and_install, so each call consults the feed afresh. The feed and package fetches share
 * the connect timeout, user agent, CA bundle, feed_trust's certificate and the stop token, and
 * differ in total timeout and byte limit.
 */
#include "main/update/trusted_update.h"

#include <algorithm>
#include <system_error>

#include "main/update/https_fetch.h"
#include "main/update/release.h"

namespace ombrevale::shell::update {
namespace {

constexpr std::string_view kCancelled = "the update was cancelled";

#ifdef _WIN32
// Fixed at compile time; start uses it to refuse a Windows Installer package before any command is
// built.
constexpr bool kHasWindowsInstaller = true;
#else
constexpr bool kHasWindowsInstaller = false;
#endif

// Whole mebibytes print as "N MiB", anything else in bytes: 33554432 gives "32 MiB", and 1000
// gives "1000 bytes".
std::string size_text(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// TooLarge and Cancelled get texts of their own. Transfer and Sink fall through to the generic
// text carrying the fetcher's message; download_and_install handles Sink before calling this.
std::string fetch_error(const FetchError& error, std::string_view what, std::size_t limit) {
    switch (error.kind) {
        case FetchError::Kind::TooLarge:
            return std::string(what) + " is larger than the limit of " + size_text(limit);
        case FetchError::Kind::Cancelled:
            return std::string(kCancelled);
        case FetchError::Kind::Transfer:
        case FetchError::Kind::Sink:
            break;
    }
    return "could not download " + std::string(what) + ": " + error.message;
}

// check handles 204 before calling this, as the answer that there is no update.
bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// Removes the installation's folder when the installer could not be started.
void remove_folder(const std::filesystem::path& folder) {
    // Errors are ignored, so the start failure the caller returns is the one reported.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The configured certificate for the feed's host, which the feed and any
// package on that host are fetched with; none when none is configured.
std::optional<HostCertificate> feed_trust(const UpdateFacilitySettings& settings) {
    // The settings' PEM text is passed on as it stands and is not parsed here.
    if (settings.certificate_pem.empty()) return std::nullopt;
    auto host = https_host(settings.endpoint);
    if (!host) return std::nullopt;  // Updater::make refuses such an endpoint
    return HostCertificate{std::move(*host), settings.certificate_pem};
}

}  // namespace

Expected<Updater, std::string> Updater::make(const UpdateFacilitySettings& settings,
                                             std::string_view running_version,
                                             UpdateOptions options) {
    if (settings.endpoint.empty())
        return unexpected(std::string("no update endpoint is configured"));
    if (settings.endpoint.rfind("https://", 0) != 0 || settings.endpoint.size() <= 8)
        return unexpected("the update endpoint is not an https address: \"" + settings.endpoint +
                          "\"");
    // Requiring a host here is what keeps feed_trust from dropping a configured certificate later.
    if (!settings.certificate_pem.empty() && !https_host(settings.endpoint))
        return unexpected("the update endpoint has no host: \"" + settings.endpoint + "\"");
    Updater updater;
    // The key and install mode are read before the version and platform checks, so their errors
    // are reported first.
    OV_TRY(updater.key_, read_public_key(settings.public_key));
    OV_TRY(updater.mode_, parse_install_mode(settings.windows_install_mode));
    auto running = parse_version(running_version);
    if (!running)
        return unexpected("the running version \"" + std::string(running_version) +
                          "\" is not a semantic version");
    if (options.platform.empty())
        return unexpected(std::string("updates are not published for this platform"));
    updater.running_ = std::move(*running);
    updater.settings_ = settings;
    // Carries the running version as SemanticVersion::text() writes it, for example
    // "ombrevale-desktop/1.2.0".
    updater.user_agent_ = "ombrevale-desktop/" + updater.running_.text();
    updater.options_ = std::move(options);
    return updater;
}

Expected<std::optional<AvailableUpdate>, std::string> Updater::check() const {
    FetchOptions fetch;
    fetch.connect_timeout = options_.connect_timeout;
    fetch.total_timeout = options_.feed_timeout;
    // This fetch sets no sink: the body arrives in `response->body`, held to 1 MiB.
    fetch.max_bytes = kMaxReleaseDescriptionBytes;
    fetch.accept = "application/json";
    fetch.user_agent = user_agent_;
    fetch.ca_bundle = options_.ca_bundle;
    fetch.host_certificate = feed_trust(settings_);
    fetch.stop = options_.stop;
    auto response = https_get(settings_.endpoint, fetch);
    if (!response)
        return unexpected(
            fetch_error(response.error(), "the release description", kMaxReleaseDescriptionBytes));
    // Tested before the 2xx range, so 204 means "no update" instead of an empty description to
    // parse.
    if (response->status == 204) return std::optional<AvailableUpdate>();
    if (!is_success(response->status))
        return unexpected("the update feed answered with HTTP status " +
                          std::to_string(response->status));

    // Views the bytes as text without copying; the JSON parser decides whether they are valid.
    const std::string_view text(reinterpret_cast<const char*>(response->body.data()),
                                response->body.size());
    OV_TRY(auto release, read_release_description(text));
    // An equal or older release is "no update" even when it lists no package for this platform;
    // the entry is required only for a newer release.
    if (!is_newer(release.version, running_)) return std::optional<AvailableUpdate>();
    const PlatformPackage* package = release.package_for(options_.platform);
    if (package == nullptr)
        return unexpected("the update feed has no package for this platform (" + options_.platform +
                          ")");
    return std::optional<AvailableUpdate>(AvailableUpdate{
        release.version.text(), std::move(release.notes), package->url, package->signature});
}

Expected<StartedInstaller, std::string> Updater::download_and_install(
    const AvailableUpdate& update, const UpdateInstallGuard& /*guard*/) const {
    // A signature that cannot even be read fails before the download.
    OV_TRY(const MinisignSignature signature, read_signature(update.signature));
    // A plain signature covers the bytes themselves, which must then be read
    // into memory to be checked: such packages are held to a smaller size.
    const bool prehashed = signature.algorithm == MinisignAlgorithm::Prehashed;
    // With the default 512 MiB cap, a prehashed signature allows 512 MiB, and a plain one min(512,
    // 32) = 32 MiB.
    const std::size_t limit =
        prehashed ? options_.max_package_bytes
                  : std::min(options_.max_package_bytes, kMaxPlainSignedPackageBytes);

    // The folder is made before the download so the bytes can go straight to disk.
    std::filesystem::path parent = options_.package_parent;
    if (parent.empty()) {
        std::error_code error;
        parent = std::filesystem::temp_directory_path(error);
        if (error) return unexpected("no temporary folder for the update: " + error.message());
    }
    OV_TRY(PackageDownload download, PackageDownload::begin(parent));

    // The package goes to its file as it arrives, hashed on the way.
    MinisignHasher arriving;
    std::string write_failure;
    FetchOptions fetch;
    fetch.connect_timeout = options_.connect_timeout;
    fetch.total_timeout = options_.package_timeout;
    fetch.max_bytes = limit;
    fetch.user_agent = user_agent_;
    fetch.ca_bundle = options_.ca_bundle;
    fetch.host_certificate = feed_trust(settings_);
    fetch.stop = options_.stop;
    // Returning false stops the transfer. The fetcher then reports Sink, and write_failure keeps
    // the write's own text. A piece is hashed only after it was written, so `arriving` covers
    // exactly what reached the file.
    fetch.sink = [&](std::span<const std::uint8_t> piece) {
        if (auto written = download.write(piece); !written) {
            write_failure = std::move(written.error());
            return false;
        }
        arriving.update(piece);
        return true;
    };
    auto response = https_get(update.url, fetch);
    // Tested first, so a disk error is reported as itself and not as a download failure.
    if (!response && response.error().kind == FetchError::Kind::Sink)
        return unexpected(write_failure);
    // For a plain signature the text names the signature kind as the reason for the lower limit.
    if (!response && response.error().kind == FetchError::Kind::TooLarge && !prehashed)
        return unexpected("the update package is larger than the limit of " + size_text(limit) +
                          " for a package whose signature is not prehashed");
    if (!response) return unexpected(fetch_error(response.error(), "the update package", limit));
    if (!is_success(response->status))
        return unexpected("could not download the update package: HTTP status " +
                          std::to_string(response->status));
    // Reached only after a 2xx status and before anything is read back.
    OV_TRY_VOID(download.finish());

    // Verified from the file, which is what the installer will run; it must
    // also be what arrived.
    if (prehashed) {
        MinisignHasher on_disk;
        OV_TRY_VOID(download.read_back([&](auto piece) { on_disk.update(piece); }));
        const auto hash = on_disk.final();
        // A mismatch means the file no longer holds what arrived. The signature is then checked
        // against the hash of the file as it is on disk.
        if (hash != arriving.final())
            return unexpected(std::string("the update package changed on disk"));
        OV_TRY_VOID(verify_prehashed(key_, signature, hash));
    } else {
        // The whole package is gathered in memory; the fetch limit keeps it at most
        // kMaxPlainSignedPackageBytes.
        std::vector<std::uint8_t> package;
        package.reserve(static_cast<std::size_t>(download.size()));
        OV_TRY_VOID(download.read_back(
            [&](auto piece) { package.insert(package.end(), piece.begin(), piece.end()); }));
        OV_TRY_VOID(verify(key_, signature, package));
    }
    // A stop requested during verification still prevents placing and starting; the download's
    // destructor then removes the folder.
    if (options_.stop.stop_requested()) return unexpected(std::string(kCancelled));

    // max_package_bytes also caps what a ZIP package unpacks to. If placing fails, the download's
    // destructor removes the folder.
    OV_TRY(const PlacedInstaller placed, download.place(options_.max_package_bytes));
    auto started = start(placed);
    // After place the folder is no longer removed by the download, so a failed start must remove
    // it here.
    if (!started) remove_folder(placed.folder);
    return started;
}

Expected<StartedInstaller, std::string> Updater::start(const PlacedInstaller& placed) const {
    InstallerRequest request;
    request.kind = placed.kind;
    request.package = placed.installer.string();
    request.mode = mode_;
    request.relaunch = options_.relaunch;
    request.program_arguments = options_.program_arguments;
    // Only a Windows Installer package needs the system folder; the other kinds skip this step.
    if (placed.kind == PackageKind::WindowsInstaller) {
        if (!kHasWindowsInstaller)
            return unexpected(
                std::string("a Windows Installer package cannot be installed on this system"));
        OV_TRY(request.system_folder, windows_system_folder());
    }
    OV_TRY(const InstallerCommand command, installer_command(request));
    // A set start_installer replaces the real start entirely, so a test records the command
    // without running it.
    if (options_.start_installer) return options_.start_installer(command);
    return start_installer(command);
}

Expected<std::optional<TrustedUpdateInfo>, std::string> check_for_update(
    const UpdateFacilitySettings& settings, std::string_view running_version,
    const UpdateOptions& options) {
    // Each call makes a new Updater, so the configuration is checked again every time.
    OV_TRY(const Updater updater, Updater::make(settings, running_version, options));
    OV_TRY(auto update, updater.check());
    if (!update) return std::optional<TrustedUpdateInfo>();
    return std::optional<TrustedUpdateInfo>(
        TrustedUpdateInfo{std::move(update->version), std::move(update->notes)});
}

Expected<std::optional<StartedInstaller>, std::string> download_verify_and_start(
    const UpdateFacilitySettings& settings, std::string_view running_version,
    const UpdateInstallGuard& guard, const UpdateOptions& options) {
    OV_TRY(const Updater updater, Updater::make(settings, running_version, options));
    // Checks the feed again here instead of reusing an earlier answer, so what gets installed is
    // the newest release the feed names at this moment.
    OV_TRY(auto update, updater.check());
    if (!update) return std::optional<StartedInstaller>();
    OV_TRY(auto started, updater.download_and_install(*update, guard));
    return std::optional<StartedInstaller>(started);
}

}  // namespace ombrevale::shell::update
