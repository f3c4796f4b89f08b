// One HTTPS GET with libcurl, for the update feed and its packages: HTTPS
// only (redirects too), certificates checked against the system's CA store
// (plus, for one host, a certificate the build names), the usual proxy
// variables (https_proxy, all_proxy, no_proxy) honoured as libcurl reads
// them, connect and total time-outs, and a cap on the body.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/result.h"

namespace ombrevale::shell::update {

// Certificates accepted as trust anchors, on top of the system's store, for
// connections to one host only (a feed served with a certificate of its
// own). Every connection is checked by its own host, so a redirect to
// another host is verified against the system's store alone.
struct HostCertificate {
    std::string host;  // as https_host answers it: "127.0.0.1", "[::1]", "updates.example"
    std::string pem;   // one or more PEM certificates
};

struct FetchOptions {
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    // The whole transfer, redirects included.
    std::chrono::milliseconds total_timeout{std::chrono::minutes(2)};
    // A body longer than this fails the fetch (announced or as it arrives).
    std::size_t max_bytes = 0;
    std::string accept;      // the Accept header; none when empty
    std::string user_agent;  // the User-Agent header; none when empty
    // Trust only the certificates of this PEM file instead of the system
    // store. For tests, which run their own certificate authority; the
    // program never sets it, and it is never read from the environment.
    std::optional<std::filesystem::path> ca_bundle;
    // Extra trust for one host; a PEM text without a certificate fails every
    // connection to that host.
    std::optional<HostCertificate> host_certificate;
    // Abandons the transfer soon after a stop is requested.
    std::stop_token stop;
    // Takes the body as it arrives instead of keeping it (the response's
    // body stays empty). Answers false to abandon the transfer; the fetch
    // then fails as Kind::Sink.
    std::function<bool(std::span<const std::uint8_t>)> sink;
};

struct FetchResponse {
    long status = 0;  // the final HTTP status, after redirects
    std::vector<std::uint8_t> body;
};

struct FetchError {
    enum class Kind : std::uint8_t {
        Transfer,   // no answer: address, connection, TLS, time-out, protocol
        TooLarge,   // the body is longer than max_bytes
        Cancelled,  // a stop was requested
        Sink        // the sink refused a piece of the body
    };
    Kind kind = Kind::Transfer;
    std::string message;  // libcurl's reason, for Transfer
};

// The host of an absolute URL, lower-cased, an IPv6 literal in its
// brackets, without the port; nullopt when `url` cannot be parsed or has no
// host.
[[nodiscard]] std::optional<std::string> https_host(std::string_view url);

// GETs `url` (which must be an https address; others fail without a
// connection) and returns the final status and body whatever the status;
// redirects are followed (at most 10, https only). Fails on a transfer
// error, a body over the cap, or a stop. Safe to call from several threads.
[[nodiscard]] Expected<FetchResponse, FetchError> https_get(std::string_view url,
                                                            const FetchOptions& options);

}  // namespace ombrevale::shell::update
