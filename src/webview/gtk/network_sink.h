// A loopback listener of the program's own that takes every connection the
// web view makes to a host outside the allowed origins and closes it
// unanswered. The web view is given it as its proxy, so such a request is
// never resolved, connected or sent anywhere else: it ends here.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

namespace ombrevale::webview::gtk_detail {

class NetworkSink {
  public:
    NetworkSink() = default;
    ~NetworkSink();
    NetworkSink(const NetworkSink&) = delete;
    NetworkSink& operator=(const NetworkSink&) = delete;

    // Listens on 127.0.0.1 on a port the system picks, answering on the
    // default main context. Returns an empty string on success, else the
    // reason. A port of our own, never a fixed one, so no other program can
    // be listening there and receive the page's requests.
    [[nodiscard]] std::string start();

    // "http://127.0.0.1:<port>"; valid after a successful start().
    [[nodiscard]] std::string proxy_uri() const;

  private:
    GSocketService* service_ = nullptr;
    std::uint16_t port_ = 0;
};

}  // namespace ombrevale::webview::gtk_detail
