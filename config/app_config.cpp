/*
 * Assembles the program's fixed configuration from values set at build time.
 * compose_content_security_policy fills the placeholders of the built-in policy template with the
 * script hash sources and the service origin. service_trust reduces the origin to its host, so the
 * configured certificate is tied to that host alone. built_in_context combines both with the
 * window settings and the embedded assets, while update_settings, package_info and service_origin
 * hand back constants.
 */
#include "config/app_config.h"

#include <string>
#include <vector>

#include "config/embedded_assets.h"
#include "config/policy.h"
#include "config/service_trust.h"
#include "ombrevale/deployment.h"

namespace ombrevale::config {

namespace {

constexpr std::string_view kProductName = "Ombrevale";
constexpr std::string_view kVersion = "1.0.76";

}  // namespace

namespace {

// Replaces the one occurrence of placeholder in text.
void fill(std::string& text, std::string_view placeholder, std::string_view value) {
    // Only the first occurrence is replaced; a template lacking the placeholder comes back
    // unchanged.
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string compose_content_security_policy(std::string_view service_origin,
                                            std::span<const std::string_view> script_hash_sources) {
    std::string hashes;
    for (std::string_view hash : script_hash_sources) {
        // Each hash gets a leading space, so two sources give " 'sha256-a' 'sha256-b'". An empty
        // span gives an empty string, which simply removes the placeholder.
        hashes += ' ';
        hashes += hash;
    }
    std::string policy(build::kPolicyTemplate);
    fill(policy, "{script_hashes}", hashes);
    fill(policy, "{service_origin}", service_origin);
    return policy;
}

std::vector<webview::TrustedCertificate> service_trust(std::string_view service_origin,
                                                       std::string_view pem) {
    if (pem.empty()) return {};
    std::string_view host = service_origin;
    if (const std::size_t scheme = host.find("://"); scheme != std::string_view::npos)
        host.remove_prefix(scheme + 3);
    // The path is cut off before the port is sought, so a colon in the path is never taken for a
    // port separator.
    host = host.substr(0, host.find('/'));
    // The port follows the last colon, after the closing bracket of an IPv6
    // literal.
    const std::size_t bracket = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket))
        host = host.substr(0, colon);
    return {webview::TrustedCertificate{std::string(host), std::string(pem)}};
}

std::string content_security_policy() {
    return compose_content_security_policy(service_origin(), embedded::script_hash_sources());
}

webview::Context built_in_context() {
    webview::AppConfig config;
    config.product_name = kProductName;
    config.version = kVersion;
    config.identifier = "systems.fennmoor.ombrevale";
    config.window.label = "main";
    config.window.title = "Ombrevale";
    config.window.start_page = "index.html";
    config.window.width = 1440;
    config.window.height = 960;
    config.window.min_width = 1100;
    config.window.min_height = 720;
    config.content_security_policy = content_security_policy();
    config.trusted_certificates = service_trust(service_origin(), build::kServiceCertificatePem);
    // The page's only network peer is the wallet service; the update feed
    // is read natively, past the web view.
    config.network_origins = {std::string(service_origin())};
    return webview::Context{std::move(config), webview::AssetTable(embedded::assets())};
}

UpdateSettings update_settings() {
    // Positional, in field order: endpoint, public key, Windows install mode, certificate.
    return UpdateSettings{std::string(build::kUpdateEndpoint), std::string(build::kUpdatePublicKey),
                          "basicUi", std::string(build::kUpdateCertificatePem)};
}

PackageInfo package_info() {
    return PackageInfo{std::string(kProductName), std::string(kVersion), "Fenn Moor Systems",
                       "Ombrevale native wallet security boundary", "ombrevale-desktop"};
}

std::string_view service_origin() {
    return build::kServiceOrigin;
}

}  // namespace ombrevale::config
