#include "webview/gtk/network_sink.h"

namespace ombrevale::webview::gtk_detail {

namespace {

// Closes the connection without reading or answering it: the web view sees
// a failed proxy and gives the request up.
gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
}

}  // namespace

NetworkSink::~NetworkSink() {
    if (service_ != nullptr) {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_object_unref(service_);
    }
}

std::string NetworkSink::start() {
    if (service_ != nullptr) return {};
    GSocketService* service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    GSocketAddress* bound = nullptr;
    GError* error = nullptr;
    const gboolean listening =
        g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
    g_object_unref(address);
    if (!listening) {
        std::string reason = std::string("cannot open the network sink: ") +
                             (error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        g_object_unref(service);
        return reason;
    }
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), nullptr);
    g_socket_service_start(service);
    service_ = service;
    return {};
}

std::string NetworkSink::proxy_uri() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace ombrevale::webview::gtk_detail
