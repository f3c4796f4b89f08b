// HTTPS fetches against the tests' own loopback server.
#include "main/update/https_fetch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "main/update/https_test_server.h"

namespace ombrevale::shell::update {
namespace {

using test::HttpsTestServer;

// Options that trust only the test server's authority, with a 4096-byte body cap unless told
// otherwise. Both timeouts are set to the hang guard, so a stuck transfer fails the test instead
// of blocking it.
FetchOptions trusting_test_ca(std::size_t max_bytes = 4096) {
    FetchOptions options;
    options.max_bytes = max_bytes;
    options.ca_bundle = HttpsTestServer::ca_bundle();
    options.connect_timeout = options.total_timeout = test::kTransferHangGuard;
    return options;
}

// Copies the collected body bytes into a string so they can be compared with the text the server
// was given.
std::string text_of(const FetchResponse& response) {
    return {response.body.begin(), response.body.end()};
}

// A 500 answer is still a fetched response with its status and body. Only transport problems come
// back as a FetchError.
TEST(HttpsFetch, ReturnsTheStatusAndBodyAndSendsItsHeaders) {
    HttpsTestServer server;
    server.route("/ok", {200, "hello", false, {}});
    server.route("/fail", {500, "broken", false, {}});
    auto options = trusting_test_ca();
    options.accept = "application/json";
    options.user_agent = "ombrevale-desktop/1.0.76";

    const auto ok = https_get(server.url("/ok"), options);
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(text_of(*ok), "hello");
    // The first recorded request is the one for /ok. Its headers are the raw lines, so each
    // expected header is looked for together with its CRLF ending.
    const auto headers = server.requests().at(0).headers;
    EXPECT_NE(headers.find("Accept: application/json\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("User-Agent: ombrevale-desktop/1.0.76\r\n"), std::string::npos);

    const auto failed = https_get(server.url("/fail"), options);
    ASSERT_TRUE(failed) << failed.error().message;
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(text_of(*failed), "broken");
}

// The cap equals the body at 3000 bytes, so a 3000-byte body passes and a 3001-byte one gives
// TooLarge. The chunked routes send no Content-Length, so the limit has to hold for counted bytes
// as well as for an announced length.
TEST(HttpsFetch, CapsTheBodyWhetherItsLengthIsAnnouncedOrNot) {
    HttpsTestServer server;
    const std::string at_cap(3000, 'a'), over_cap(3001, 'b');
    server.route("/at", {200, at_cap, false, {}});
    server.route("/over", {200, over_cap, false, {}});
    server.route("/at-chunked", {200, at_cap, true, {}});
    server.route("/over-chunked", {200, over_cap, true, {}});
    for (const char* path : {"/at", "/at-chunked"}) {
        SCOPED_TRACE(path);
        const auto response = https_get(server.url(path), trusting_test_ca(3000));
        ASSERT_TRUE(response) << response.error().message;
        EXPECT_EQ(text_of(*response), at_cap);
    }
    for (const char* path : {"/over", "/over-chunked"}) {
        SCOPED_TRACE(path);
        const auto response = https_get(server.url(path), trusting_test_ca(3000));
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, FetchError::Kind::TooLarge);
    }
}

// With a sink, the body goes to the sink and the response body stays empty. The server sends 2500
// bytes as chunks of 1000, 1000 and 500, but the pieces the sink sees need not match those chunks,
// so only at least one piece is required.
TEST(HttpsFetch, HandsTheBodyToASinkAsItArrives) {
    HttpsTestServer server;
    const std::string body(2500, 'c');
    server.route("/chunked", {200, body, true, {}});
    std::string received;
    std::size_t pieces = 0;
    auto options = trusting_test_ca(3000);
    options.sink = [&](std::span<const std::uint8_t> piece) {
        received.append(piece.begin(), piece.end());
        ++pieces;
        return true;
    };
    const auto streamed = https_get(server.url("/chunked"), options);
    ASSERT_TRUE(streamed) << streamed.error().message;
    EXPECT_EQ(streamed->status, 200);
    EXPECT_TRUE(streamed->body.empty());
    EXPECT_EQ(received, body);
    EXPECT_GE(pieces, 1u);

    // A sink that refuses ends the transfer as its own failure.
    options.sink = [](std::span<const std::uint8_t>) { return false; };
    // The failure kind is Sink rather than Transfer, so a caller can tell its own refusal from a
    // network failure.
    const auto refused = https_get(server.url("/chunked"), options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FetchError::Kind::Sink);
}

// Without a CA bundle, only the system store is used, and it does not hold the test authority. The
// handshake then fails as a Transfer error that mentions the certificate. The same request with
// the bundle succeeds.
TEST(HttpsFetch, TrustsOnlyTheGivenAuthorityOrTheSystemStore) {
    HttpsTestServer server;
    server.route("/ok", {200, "hello", false, {}});
    auto system_store = trusting_test_ca();
    system_store.ca_bundle.reset();
    const auto refused = https_get(server.url("/ok"), system_store);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FetchError::Kind::Transfer);
    EXPECT_NE(refused.error().message.find("certificate"), std::string::npos)
        << refused.error().message;
    EXPECT_TRUE(https_get(server.url("/ok"), trusting_test_ca()));
}

TEST(HttpsFetch, TrustsAHostCertificateOnTopOfTheStoreForItsHostOnly) {
    HttpsTestServer server;
    std::ifstream file(HttpsTestServer::ca_bundle());
    const std::string ca((std::istreambuf_iterator<char>(file)), {});
    // The server's certificate names both; only the trusted one may connect.
    const std::string port = server.url("").substr(std::string_view("https://127.0.0.1:").size());
    const std::string by_name = "https://localhost:" + port + "/ok";
    server.route("/ok", {200, "hello", false, {}});
    server.route("/to-name", {302, "", false, by_name});
    struct Case {
        const char* name;
        HostCertificate trust;
        std::string url;
        bool fetched;
    };
    // The extra certificate is honoured only for the host it is paired with. This holds even after
    // a redirect from a trusted host to an untrusted name. A text that holds no certificate trusts
    // nothing.
    const std::vector<Case> cases{
        {"its host", {"127.0.0.1", ca}, server.url("/ok"), true},
        {"its host by name", {"localhost", ca}, by_name, true},
        {"another host", {"localhost", ca}, server.url("/ok"), false},
        {"a redirect to another host", {"127.0.0.1", ca}, server.url("/to-name"), false},
        {"a text without a certificate", {"127.0.0.1", "no certificate"}, server.url("/ok"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = trusting_test_ca();
        // The system store plus the one host certificate is all the trust this request has.
        options.ca_bundle.reset();
        options.host_certificate = c.trust;
        const auto response = https_get(c.url, options);
        if (c.fetched) {
            ASSERT_TRUE(response) << response.error().message;
            EXPECT_EQ(text_of(*response), "hello");
        } else {
            ASSERT_FALSE(response);
            EXPECT_EQ(response.error().kind, FetchError::Kind::Transfer);
        }
    }
}

// The host is lowercased, and IPv6 brackets are kept. User info, port, path, query and fragment
// are dropped. An address with no scheme, an unclosed bracket, or an empty text has no host.
TEST(HttpsFetch, TellsTheHostOfAnAddress) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"https://127.0.0.1:18444/updates/latest.json", "127.0.0.1"},
        {"https://Updates.Example.ORG/latest.json", "updates.example.org"},
        {"https://[::1]:8443/x", "[::1]"},
        {"https://user@updates.example.org:1/x?q#f", "updates.example.org"},
        {"updates.example.org/latest.json", std::nullopt},
        {"https://[::1/latest.json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, host] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(https_host(url), host);
    }
}

TEST(HttpsFetch, FollowsHttpsRedirectsOnly) {
    HttpsTestServer server;
    server.route("/ok", {200, "moved here", false, {}});
    server.route("/moved", {302, "", false, server.url("/ok")});
    // This redirect points to plain http on port 1. Following it is refused as a Transfer error,
    // while the https redirect is followed to its body.
    server.route("/downgrade", {302, "", false, "http://127.0.0.1:1/ok"});
    const auto moved = https_get(server.url("/moved"), trusting_test_ca());
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(text_of(*moved), "moved here");
    const auto downgrade = https_get(server.url("/downgrade"), trusting_test_ca());
    ASSERT_FALSE(downgrade);
    EXPECT_EQ(downgrade.error().kind, FetchError::Kind::Transfer);
}

// Port 1 has no server. The check here is that the error message names http.
TEST(HttpsFetch, RefusesPlainHttpWithoutConnecting) {
    const auto plain = https_get("http://127.0.0.1:1/x", trusting_test_ca());
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().kind, FetchError::Kind::Transfer);
    EXPECT_NE(plain.error().message.find("http"), std::string::npos) << plain.error().message;
}

// The stop is requested before the call, so the fetch ends as Cancelled and not as a Transfer
// failure.
TEST(HttpsFetch, StopsWhenAStopIsRequested) {
    HttpsTestServer server;
    server.route("/ok", {200, "hello", false, {}});
    std::stop_source stop;
    stop.request_stop();
    auto options = trusting_test_ca();
    options.stop = stop.get_token();
    const auto stopped = https_get(server.url("/ok"), options);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, FetchError::Kind::Cancelled);
}

}  // namespace
}  // namespace ombrevale::shell::update
