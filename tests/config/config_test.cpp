// The built-in configuration: the policy text, the embedded interface
// against the folder it was built from, and the fixed and deployment values.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/embedded_assets.h"
#include "config/folder.h"
#include "config/policy.h"
#include "config/service_trust.h"
#include "ombrevale/deployment.h"
#include "ombrevale/test_paths.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"

namespace ombrevale::config {
namespace {

// Splits at every occurrence and keeps empty pieces. split("a; b", "; ") gives {"a","b"}, and
// split("x\n", "\n") gives {"x",""}, which the key-file test relies on.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        // When no separator is left, substr with npos has already taken the rest; returning before
        // remove_prefix avoids adding to npos.
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + separator.size());
    }
}

// Takes the path by value to lower-case ASCII letters only, so ".JS" counts like ".js", while
// ".json" and ".jsx" do not match either suffix.
bool is_script_name(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    auto ends = [&](std::string_view s) {
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".js") || ends(".mjs");
}

// The hash sources the policy must carry for the scripts of the embedded
// folder, computed here from the files themselves.
std::vector<std::string> expected_hash_sources() {
    std::vector<std::string> hashes;
    for (const auto& [path, bytes] : test::read_folder(OMBREVALE_UI_DIR)) {
        if (!is_script_name(path)) continue;
        const crypto::Sha256Digest digest = crypto::sha256(std::string_view(bytes));
        hashes.push_back("'sha256-" + encoding::base64_encode(digest) + "'");
    }
    // Sorting and then removing adjacent duplicates leaves one source per distinct script content:
    // two files with identical bytes give the same digest and a single entry.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// The policy is split at "; " and each of the ten directives is compared in place, so a reordered,
// missing or extra directive fails. script-src is 'self' followed by the sorted hash sources, and
// connect-src is 'self' followed by the service origin.
TEST(ContentSecurityPolicy, HasTheTenDirectivesInOrder) {
    std::string script_src = "'self'";
    for (const std::string& hash : expected_hash_sources()) script_src += " " + hash;
    const std::string connect_src = "'self' " + std::string(service_origin());
    const std::array<std::string, 10> expected = {
        "default-src 'self'",   "script-src " + script_src, "style-src 'self' 'unsafe-inline'",
        "img-src 'self' data:", "font-src 'self' data:",    "connect-src " + connect_src,
        "object-src 'none'",    "base-uri 'self'",          "frame-ancestors 'none'",
        "form-action 'self'",
    };
    const std::string policy = content_security_policy();
    const std::vector<std::string> directives = split(policy, "; ");
    // The size is asserted before the loop indexes directives by position.
    ASSERT_EQ(directives.size(), expected.size()) << policy;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(directives[i], expected[i]);
    EXPECT_EQ(built_in_context().config.content_security_policy, policy);
}

TEST(ContentSecurityPolicy, NamesNoUnusedLoopbackSource) {
    // These are plain substring searches, so the text fails if it appears anywhere in the policy,
    // not only as a whole source.
    const std::string policy = content_security_policy();
    EXPECT_EQ(policy.find("18080"), std::string::npos);
    EXPECT_EQ(policy.find("http://"), std::string::npos);
    EXPECT_EQ(policy.find("ipc:"), std::string::npos);
}

TEST(ContentSecurityPolicy, HashSourcesAreWellFormed) {
    // "'sha256-" + 44 characters of standard Base64 (32 bytes, one "=") + "'".
    for (std::string_view hash : embedded::script_hash_sources()) {
        SCOPED_TRACE(std::string(hash));
        // The size is asserted first so the substr calls below stay inside the string.
        ASSERT_EQ(hash.size(), 8 + 44 + 1);
        EXPECT_EQ(hash.substr(0, 8), "'sha256-");
        EXPECT_EQ(hash.back(), '\'');
        const auto digest = encoding::base64_decode(hash.substr(8, 44));
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(digest->size(), 32u);
    }
    const auto hashes = embedded::script_hash_sources();
    // The embedded list must equal the list computed from the folder now, so an edited script that
    // was not re-embedded makes the lists differ.
    EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected_hash_sources());
}

// Calls the composer directly with chosen inputs. With no hashes, script-src is just 'self'; with
// hashes, they follow 'self' in the order given, each after one space.
TEST(ContentSecurityPolicy, ComposesScriptHashesAndServiceOrigin) {
    const std::string_view rest =
        "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; ";
    const std::string_view tail =
        "object-src 'none'; base-uri 'self'; frame-ancestors 'none'; form-action 'self'";
    const std::array<std::string_view, 2> two = {
        "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='",
        "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"};
    const struct {
        std::string_view origin;
        std::span<const std::string_view> hashes;
        std::string script_src;
    } cases[] = {
        {"https://w.example", {}, "'self'"},
        {"https://wallet.example:8443", two,
         "'self' 'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng=' "
         "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compose_content_security_policy(c.origin, c.hashes),
                  "default-src 'self'; script-src " + c.script_src + "; " + std::string(rest) +
                      "connect-src 'self' " + std::string(c.origin) + "; " + std::string(tail));
    }
}

// Paths must be strictly ascending, which also rules out duplicates. Every folder file must be
// found with identical bytes, and with equal counts no extra asset can remain.
TEST(EmbeddedAssets, AreTheFolderByteForByteInOrder) {
    const auto assets = embedded::assets();
    for (std::size_t i = 1; i < assets.size(); ++i)
        EXPECT_LT(assets[i - 1].path, assets[i].path) << "at " << i;
    const auto folder = test::read_folder(OMBREVALE_UI_DIR);
    ASSERT_EQ(assets.size(), folder.size());
    for (const auto& [path, bytes] : folder) {
        const webview::Asset* asset = webview::AssetTable(assets).find(path);
        ASSERT_NE(asset, nullptr) << path;
        EXPECT_TRUE(asset->bytes == bytes) << path;
    }
}

TEST(EmbeddedAssets, ServeTheStartPageRobotsAndIcon) {
    const webview::Context context = built_in_context();
    const webview::Asset* start = context.assets.find("/" + context.config.window.start_page);
    ASSERT_NE(start, nullptr);
    // "/settings" names no file, and resolve returns the start page asset for it.
    EXPECT_EQ(context.assets.resolve("/settings"), start);
    const webview::Asset* robots = context.assets.find("/robots.txt");
    ASSERT_NE(robots, nullptr);
    EXPECT_EQ(robots->bytes, "User-agent: *\nAllow: /\n");
    const webview::Asset* icon = context.assets.find("/favicon.svg");
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->bytes.find("<svg"), std::string_view::npos);
}

TEST(BuiltInContext, HasTheProgramsIdentityAndWindow) {
    const webview::AppConfig config = built_in_context().config;
    EXPECT_EQ(config.product_name, "Ombrevale");
    EXPECT_EQ(config.version, "1.0.76");
    EXPECT_EQ(config.identifier, "systems.fennmoor.ombrevale");
    const webview::WindowConfig& w = config.window;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Ombrevale");
    EXPECT_EQ(w.start_page, "index.html");
    // The four sizes are compared as one array, so a failure shows all of them together.
    EXPECT_EQ((std::array<int, 4>{w.width, w.height, w.min_width, w.min_height}),
              (std::array<int, 4>{1440, 960, 1100, 720}));
}

// The page reaches the wallet service and nothing else over the network.
TEST(BuiltInContext, LetsThePageReachTheServiceOriginAlone) {
    // Exactly one origin is allowed, and it is the service origin.
    EXPECT_EQ(built_in_context().config.network_origins,
              std::vector<std::string>{std::string(service_origin())});
}

// The web interface's build reads the origin from this file for its desktop
// check; it must name the origin the framework serves the page on.
TEST(BuiltInContext, SharesTheApplicationOriginWithTheInterface) {
    // The file must match byte for byte, including the two-space indent and the final newline; a
    // missing file reads as empty and fails.
    std::ifstream in(std::string(OMBREVALE_CONFIG_DIR) + "/app-origin.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\n  \"appOrigin\": \"" + std::string(webview::kAppOrigin) + "\"\n}\n");
}

TEST(PackageInfo, FollowsTheIdentity) {
    const PackageInfo info = package_info();
    EXPECT_EQ(info.name, "Ombrevale");
    EXPECT_EQ(info.version, built_in_context().config.version);
    EXPECT_EQ(info.authors, "Fenn Moor Systems");
    EXPECT_EQ(info.description, "Ombrevale native wallet security boundary");
    EXPECT_EQ(info.package_name, "ombrevale-desktop");
}

TEST(DeploymentValues, AreHttpsAddressesOfTheRightShape) {
    const std::string_view origin = service_origin();
    ASSERT_EQ(origin.substr(0, 8), "https://");
    EXPECT_EQ(origin.find('/', 8), std::string_view::npos) << origin;
    const UpdateSettings updates = update_settings();
    EXPECT_EQ(updates.endpoint.substr(0, 8), "https://");
    const std::string_view tail = "/updates/latest.json";
    ASSERT_GT(updates.endpoint.size(), tail.size());
    EXPECT_EQ(updates.endpoint.substr(updates.endpoint.size() - tail.size()), tail);
    EXPECT_EQ(updates.windows_install_mode, "basicUi");
    if (build::kDevelopmentDeployment) {
        EXPECT_EQ(origin, "https://127.0.0.1:18443");
        EXPECT_EQ(updates.endpoint, "https://127.0.0.1:18444/updates/latest.json");
    }
}

// The key file is "untrusted comment: minisign public key <ID>\n" followed by
// Base64("Ed" || key id || Ed25519 key) and "\n", ID being the key id read
// as a little-endian number in upper-case hex.
TEST(DeploymentValues, UpdateKeyIsAMinisignPublicKeyFile) {
    // The setting is the whole key file in Base64. Splitting the decoded file at "\n" leaves an
    // empty third part because the file ends with a newline.
    const std::string value = update_settings().public_key;
    ASSERT_EQ(value.size(), 152u);
    const auto file = encoding::base64_decode(value);
    ASSERT_TRUE(file.has_value());
    const std::vector<std::string> lines = split(std::string(file->begin(), file->end()), "\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "");
    const std::string prefix = "untrusted comment: minisign public key ";
    ASSERT_EQ(lines[0].substr(0, prefix.size()), prefix);
    const std::string id_hex = lines[0].substr(prefix.size());
    const auto key = encoding::base64_decode(lines[1]);
    ASSERT_TRUE(key.has_value());
    // The decoded key line is 2 + 8 + 32 = 42 bytes: the "Ed" tag, the key id and the key.
    ASSERT_EQ(key->size(), 2u + 8u + 32u);
    EXPECT_EQ(std::string(key->begin(), key->begin() + 2), "Ed");
    // The id bytes are reversed so the little-endian number prints most significant byte first:
    // bytes 01 02 03 04 05 06 07 08 give "0807060504030201". The hex is then upper-cased to match
    // the comment line.
    std::vector<std::uint8_t> id(key->begin() + 2, key->begin() + 10);
    std::reverse(id.begin(), id.end());
    std::string expected_id = encoding::hex_lower(id);
    std::transform(expected_id.begin(), expected_id.end(), expected_id.begin(),
                   [](char c) { return (c >= 'a' && c <= 'f') ? char(c - 'a' + 'A') : c; });
    EXPECT_EQ(id_hex, expected_id);

    // Only a development build checks the key against the test key file.
    if (!build::kDevelopmentDeployment) return;
    // A development build trusts exactly the test-only key under tests/data/.
    std::unique_ptr<FILE, int (*)(FILE*)> pem(
        std::fopen(OMBREVALE_TEST_DATA_DIR "/dev-update-key.pem", "r"), &std::fclose);
    ASSERT_NE(pem, nullptr);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
        PEM_read_PrivateKey(pem.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    ASSERT_NE(pkey, nullptr);
    std::array<std::uint8_t, 32> public_key{};
    std::size_t length = public_key.size();
    // The raw public key is derived from the private key; the call returns 1 on success and length
    // is in and out. The key must equal the 32 bytes that follow the tag and id.
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(pkey.get(), public_key.data(), &length), 1);
    EXPECT_TRUE(std::equal(public_key.begin(), public_key.end(), key->begin() + 10));
}

TEST(ServiceTrust, NamesTheOriginsHostOnlyAndNothingWithoutACertificate) {
    // The PEM body is not a real certificate; these cases only check that the text is passed
    // through unchanged.
    const std::string pem = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    struct Case {
        std::string_view origin;
        std::string_view pem;
        std::vector<std::string> hosts;  // one per trusted certificate
    };
    const Case cases[] = {
        {"https://127.0.0.1:18443", pem, {"127.0.0.1"}},
        {"https://wallet.example.org", pem, {"wallet.example.org"}},
        {"https://wallet.example.org:8443", pem, {"wallet.example.org"}},
        {"https://[::1]:18443", pem, {"[::1]"}},
        {"https://[::1]", pem, {"[::1]"}},
        // An empty value configures no extra trust, whatever the origin.
        {"https://127.0.0.1:18443", "", {}},
        {"https://wallet.example.org", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.origin) + (c.pem.empty() ? " without" : " with"));
        const std::vector<webview::TrustedCertificate> trust = service_trust(c.origin, c.pem);
        ASSERT_EQ(trust.size(), c.hosts.size());
        for (std::size_t i = 0; i < trust.size(); ++i) {
            EXPECT_EQ(trust[i].host, c.hosts[i]);
            EXPECT_EQ(trust[i].pem, c.pem);
        }
    }
}

TEST(ServiceTrust, TheBuiltInContextCarriesTheConfiguredCertificateOnly) {
    const std::vector<webview::TrustedCertificate> trust =
        built_in_context().config.trusted_certificates;
    // An empty configured certificate gives no trust entries; otherwise there is exactly one, for
    // the service origin's host.
    if (build::kServiceCertificatePem.empty()) {
        EXPECT_TRUE(trust.empty());
        return;
    }
    ASSERT_EQ(trust.size(), 1u);
    EXPECT_EQ(trust[0].pem, build::kServiceCertificatePem);
    // "x" is a non-empty PEM, so service_trust returns one entry, whose host is the one expected
    // here.
    EXPECT_EQ(trust[0].host, service_trust(service_origin(), "x")[0].host);
}

// A development build trusts the committed development certificate, which
// must name the development origin's host and stay valid for years.
TEST(ServiceTrust, TheDevelopmentCertificateIsForTheDevelopmentHost) {
    if (!build::kDevelopmentCertificate) GTEST_SKIP() << "a deployment certificate is configured";
    // A read-only memory BIO lets the PEM reader take the certificate from the built-in text.
    std::unique_ptr<BIO, int (*)(BIO*)> bio(
        BIO_new_mem_buf(build::kServiceCertificatePem.data(),
                        static_cast<int>(build::kServiceCertificatePem.size())),
        &BIO_free);
    std::unique_ptr<X509, void (*)(X509*)> cert(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 0);
    // Ten years are counted as 10 times 365 days; a result above zero means notAfter is later than
    // that.
    time_t in_ten_years = std::time(nullptr) + time_t{10} * 365 * 24 * 3600;
    EXPECT_GT(X509_cmp_time(X509_get0_notAfter(cert.get()), &in_ten_years), 0);
    if (build::kDevelopmentDeployment) {
        EXPECT_EQ(built_in_context().config.trusted_certificates.at(0).host, "127.0.0.1");
    }
}

// The update feed's certificate reaches the update facility as configured;
// a development build's is the committed development certificate, which
// names the development feed's host.
TEST(UpdateTrust, TheUpdateSettingsCarryTheConfiguredCertificate) {
    EXPECT_EQ(update_settings().certificate_pem, build::kUpdateCertificatePem);
    if (!build::kDevelopmentUpdateCertificate) GTEST_SKIP() << "a deployment certificate";
    std::ifstream file(OMBREVALE_TEST_DATA_DIR "/dev-service-cert.pem");
    std::string committed((std::istreambuf_iterator<char>(file)), {});
    // Trailing newlines and spaces are stripped and one newline is added back, so the built-in
    // value must end with exactly one newline.
    while (!committed.empty() && (committed.back() == '\n' || committed.back() == ' '))
        committed.pop_back();
    EXPECT_EQ(build::kUpdateCertificatePem, committed + "\n");
    if (build::kDevelopmentDeployment) {
        // rfind starting at position 0 is a prefix test; it returns 0 only when the endpoint
        // starts with that text.
        EXPECT_EQ(update_settings().endpoint.rfind("https://127.0.0.1:", 0), 0u);
    }
}

}  // namespace
}  // namespace ombrevale::config
