// A loopback proxy of the program's own, the web view's only way out.
// Every connection the web view makes goes to it; it opens a tunnel (HTTP
// CONNECT) to exactly the allowed "host:port" targets and closes every
// other connection unanswered. So a request to a host outside the allowed
// origins is never resolved, connected or sent anywhere: it ends here. (A
// proxy bypass list would not do for a host name: it lets every subdomain
// of an entry go direct, with a DNS lookup of a name the page chose.)
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ombrevale::webview::gtk_detail {

class NetworkSink {
  public:
    NetworkSink() = default;
    ~NetworkSink();
    NetworkSink(const NetworkSink&) = delete;
    NetworkSink& operator=(const NetworkSink&) = delete;

    // Listens on 127.0.0.1 on a port the system picks, answering on the
    // default main context; tunnels are opened to the targets alone, each
    // "host:port" as direct_host_entry writes it, matched whole (host
    // without regard to ASCII case). Returns an empty string on success,
    // else the reason. A port of our own, never a fixed one, so no other
    // program can be listening there and receive the page's requests.
    [[nodiscard]] std::string start(const std::vector<std::string>& targets);

    // "http://127.0.0.1:<port>"; valid after a successful start().
    [[nodiscard]] std::string proxy_uri() const;

    // Whether a CONNECT request's target may be tunnelled to.
    [[nodiscard]] bool allows(const std::string& target) const;

  private:
    GSocketService* service_ = nullptr;
    std::uint16_t port_ = 0;
    std::set<std::string> targets_;  // lower-case
};

}  // namespace ombrevale::webview::gtk_detail
