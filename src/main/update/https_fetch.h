// One HTTPS GET with libcurl, for the update feed and its packages: HTTPS
// only (redirects too), certificates checked against the system's CA store,
// the usual proxy variables (https_proxy, all_proxy, no_proxy) honoured as
// libcurl reads them, connect and total time-outs, and a cap on the body.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/result.h"

namespace ombrevale::shell::update {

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
    // Abandons the transfer soon after a stop is requested.
    std::stop_token stop;
};

struct FetchResponse {
    long status = 0;  // the final HTTP status, after redirects
    std::vector<std::uint8_t> body;
};

struct FetchError {
    enum class Kind : std::uint8_t {
        Transfer,  // no answer: address, connection, TLS, time-out, protocol
        TooLarge,  // the body is longer than max_bytes
        Cancelled  // a stop was requested
    };
    Kind kind = Kind::Transfer;
    std::string message;  // libcurl's reason, for Transfer
};

// GETs `url` (which must be an https address; others fail without a
// connection) and returns the final status and body whatever the status;
// redirects are followed (at most 10, https only). Fails on a transfer
// error, a body over the cap, or a stop. Safe to call from several threads.
[[nodiscard]] Expected<FetchResponse, FetchError> https_get(std::string_view url,
                                                            const FetchOptions& options);

}  // namespace ombrevale::shell::update
