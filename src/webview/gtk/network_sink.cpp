/*
 * Runs the loopback proxy's connection handling: each accepted connection becomes a heap-allocated
 * Tunnel that reads the request head, checks it is a bare CONNECT to an allowed target, dials that
 * target, answers 200 and then splices both streams together. Control moves through GIO async
 * callbacks (on_incoming, on_read and on_head, on_connected, on_established, on_spliced), each
 * carrying the Tunnel as user data. The Tunnel deletes itself when any step fails or when the
 * splice ends. Tunnels consult the NetworkSink only through its set of allowed targets.
 */
#include "webview/gtk/network_sink.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace ombrevale::webview::gtk_detail {

namespace {

// The longest request head read before giving up on a connection.
constexpr std::size_t kHeadLimit = 4096;

// Uses ASCII-only folding, independent of locale, so "Example.COM:443" becomes "example.com:443";
// stored and requested targets both pass through it.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return out;
}

// One accepted connection, from its request head to its tunnel or its end.
struct Tunnel {
    const NetworkSink* sink;
    GSocketConnection* in;
    GIOStream* out = nullptr;
    // Holds the head across several reads; length counts the bytes filled so far.
    std::array<char, kHeadLimit> head{};
    std::size_t length = 0;

    // out is set only after the upstream connection succeeded, hence the null check.
    ~Tunnel() {
        if (out != nullptr) g_object_unref(out);
        g_object_unref(in);
    }
    // Closes the client side, then frees the Tunnel; no caller may touch it afterwards.
    void close_and_end() {
        g_io_stream_close(G_IO_STREAM(in), nullptr, nullptr);
        delete this;
    }
    void read_more();
    void on_head();
};

// "CONNECT <target> HTTP/1.x" as the whole first line, nothing after the
// head: the target, else empty.
std::string connect_target(std::string_view head) {
    // For "CONNECT example.com:443 HTTP/1.1\r\nHost: x\r\n\r\n" this yields "example.com:443"; a
    // GET line or a missing version yields empty.
    const std::size_t end = head.find("\r\n");
    std::string_view line = head.substr(0, end);
    constexpr std::string_view kMethod = "CONNECT ";
    if (!line.starts_with(kMethod)) return {};
    line.remove_prefix(kMethod.size());
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || !line.substr(space + 1).starts_with("HTTP/1."))
        return {};
    return std::string(line.substr(0, space));
}

void on_spliced(GObject* source, GAsyncResult* result, gpointer data) {
    // Errors are ignored: the splice flags have closed both streams either way, so only the Tunnel
    // remains to free.
    g_io_stream_splice_finish(result, nullptr);
    (void)source;
    delete static_cast<Tunnel*>(data);
}

void on_established(GObject* source, GAsyncResult* result, gpointer data) {
    auto* tunnel = static_cast<Tunnel*>(data);
    // A failed 200 reply also closes the already opened upstream connection before ending.
    if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr)) {
        g_io_stream_close(tunnel->out, nullptr, nullptr);
        tunnel->close_and_end();
        return;
    }
    // Either side's end ends the tunnel: neither TLS nor HTTP half-closes.
    g_io_stream_splice_async(G_IO_STREAM(tunnel->in), tunnel->out,
                             static_cast<GIOStreamSpliceFlags>(G_IO_STREAM_SPLICE_CLOSE_STREAM1 |
                                                               G_IO_STREAM_SPLICE_CLOSE_STREAM2),
                             G_PRIORITY_DEFAULT, nullptr, on_spliced, tunnel);
}

void on_connected(GObject* source, GAsyncResult* result, gpointer data) {
    auto* tunnel = static_cast<Tunnel*>(data);
    GSocketConnection* out =
        g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(source), result, nullptr);
    // Releases the client created for this one connection in on_head.
    g_object_unref(source);
    if (out == nullptr) {
        tunnel->close_and_end();
        return;
    }
    tunnel->out = G_IO_STREAM(out);
    // sizeof minus one leaves out the terminating NUL.
    static constexpr char kEstablished[] = "HTTP/1.1 200 Connection Established\r\n\r\n";
    g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(tunnel->in)),
                                    kEstablished, sizeof kEstablished - 1, G_PRIORITY_DEFAULT,
                                    nullptr, on_established, tunnel);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* tunnel = static_cast<Tunnel*>(data);
    const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    // Zero means the client closed before a full head arrived; negative means a read error.
    if (got <= 0) {
        tunnel->close_and_end();
        return;
    }
    tunnel->length += static_cast<std::size_t>(got);
    tunnel->on_head();
}

void Tunnel::read_more() {
    // A head reaching kHeadLimit bytes without its blank line is dropped unanswered.
    if (length == head.size()) {
        close_and_end();
        return;
    }
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(in)), head.data() + length,
                              head.size() - length, G_PRIORITY_DEFAULT, nullptr, on_read, this);
}

void Tunnel::on_head() {
    std::string_view text(head.data(), length);
    const std::size_t end = text.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        read_more();
        return;
    }
    // The client waits for the tunnel before it sends anything more.
    const std::string target = connect_target(text);
    // end + 4 != length rejects bytes sent after the head; a 60-byte head whose blank line starts
    // at 56 passes only with length 60.
    if (end + 4 != length || target.empty() || !sink->allows(target)) {
        close_and_end();
        return;
    }
    GSocketClient* client = g_socket_client_new();
    // Default port 0, so the port comes from the target itself; no name is resolved before
    // allows() has passed.
    g_socket_client_connect_to_host_async(client, target.c_str(), 0, nullptr, on_connected, this);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    // The connection is referenced because the Tunnel outlives this handler; returning TRUE marks
    // it handled.
    auto* tunnel = new Tunnel{static_cast<const NetworkSink*>(data),
                              G_SOCKET_CONNECTION(g_object_ref(connection))};
    tunnel->read_more();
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

std::string NetworkSink::start(const std::vector<std::string>& targets) {
    // A second start succeeds without change, keeping the first port and targets.
    if (service_ != nullptr) return {};
    for (const std::string& target : targets) targets_.insert(lower(target));
    GSocketService* service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose; the real port is read back from bound.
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
    g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), this);
    g_socket_service_start(service);
    service_ = service;
    return {};
}

std::string NetworkSink::proxy_uri() const {
    // Gives port 0 before a successful start.
    return "http://127.0.0.1:" + std::to_string(port_);
}

bool NetworkSink::allows(const std::string& target) const {
    // Matches whole strings, so "sub.example.com:443" is refused when only "example.com:443" is
    // stored.
    return targets_.count(lower(target)) != 0;
}

}  // namespace ombrevale::webview::gtk_detail
