// The web view's own proxy on its own: it tunnels a CONNECT to an allowed
// host:port (a host name, matched whole) and closes everything else
// unanswered, without connecting anywhere: a subdomain or another port of
// the allowed host, another host, a plain request, a head that never ends.
// Prints one line per check; exits 0 only when every check passed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "webview/gtk/network_sink.h"

using ombrevale::webview::gtk_detail::NetworkSink;

namespace {

// Count of failed checks. The client thread adds to it, and main reads it only after joining that
// thread to set the exit status.
int failures = 0;

// Prints one PASS or FAIL line, with the detail after a colon only when there is one, and flushes
// so each line shows up at once.
void check(bool ok, const std::string& name, const std::string& detail = {}) {
    if (!ok) ++failures;
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    std::fflush(stdout);
}

// The address is value-initialised, so sin_port is 0 and the kernel picks a free loopback port;
// getsockname reads that port back into port. Returns -1 if bind or listen fails.
int listen_loopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0)
        return -1;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A 10-second receive limit, so that exchange's recv loop also ends when the peer never closes
    // the connection.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends text and reads until the peer closes or time runs out.
std::string exchange(int fd, const std::string& text, bool then_more = false) {
    (void)send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[512];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // n is 0 when the peer closed and negative on an error, including the receive limit
        // running out.
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
        // With then_more, stop at the blank line that ends a response head and keep the connection
        // open for tunnelled bytes. For example, "HTTP/1.1 200 Connection Established\r\n\r\n"
        // returns without waiting for a close.
        if (then_more && got.find("\r\n\r\n") != std::string::npos) break;
    }
    return got;
}

}  // namespace

int main() {
    // The allowed service: answers "pong" to whatever it is sent, counting
    // its connections.
    int service_port = 0;
    // The allowed service runs on its own loopback port, served by a detached thread that accepts
    // until accept fails.
    const int service = listen_loopback(service_port);
    std::atomic<int> service_connections{0};
    std::thread([&] {
        for (;;) {
            const int fd = accept(service, nullptr, nullptr);
            if (fd < 0) return;
            // Counted at accept, before any bytes arrive, so any connection the sink opens to the
            // service counts, even a silent one.
            ++service_connections;
            char buffer[64];
            // One read, then one "pong", then close: each connection is a single round trip.
            if (recv(fd, buffer, sizeof buffer, 0) > 0) (void)send(fd, "pong", 4, MSG_NOSIGNAL);
            close(fd);
        }
    }).detach();

    // The allowed target is the host name "localhost" with the service's port, not an address.
    const std::string allowed = "localhost:" + std::to_string(service_port);
    NetworkSink sink;
    // An empty result means the sink is listening; otherwise it holds the error text.
    const std::string failed = sink.start({allowed});
    check(failed.empty(), "the sink listens", failed);
    // The port is whatever follows the last ':' of the proxy URI, so a URI ending in ":41234"
    // gives 41234.
    const int sink_port = std::stoi(sink.proxy_uri().substr(sink.proxy_uri().rfind(':') + 1));

    // The main thread runs a GLib main loop while the client thread makes every check; the client
    // quits the loop when it is done.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread client([&] {
        const std::string port = std::to_string(service_port);
        int fd = connect_to(sink_port);
        std::string reply =
            exchange(fd, "CONNECT " + allowed + " HTTP/1.1\r\nHost: " + allowed + "\r\n\r\n", true);
        check(reply == "HTTP/1.1 200 Connection Established\r\n\r\n",
              "an allowed target gets its tunnel", reply);
        // Read until the connection closes or the limit runs out; "pong" can only have come from
        // the service through the tunnel.
        check(exchange(fd, "ping") == "pong", "the tunnel carries both ways");
        close(fd);

        fd = connect_to(sink_port);
        // The same host in capitals.
        reply = exchange(fd, "CONNECT LOCALHOST:" + port + " HTTP/1.1\r\n\r\n", true);
        // The answer also means the service has counted this connection.
        check(reply.starts_with("HTTP/1.1 200") && exchange(fd, "ping") == "pong",
              "the host matches without regard to case", reply);
        close(fd);

        // The baseline is taken after the accepted connections, so any later increase comes from a
        // refused request.
        const int before = service_connections.load();
        // Each request must be closed without a byte in reply. Port+1 is another port,
        // "xlocalhost" shares the allowed host's suffix, "early" is data sent before any tunnel
        // answer, and 5000 'x' bytes never reach the blank line that ends a head.
        const std::string refused[][2] = {
            {"a subdomain of the allowed host",
             "CONNECT sub.localhost:" + port + " HTTP/1.1\r\n\r\n"},
            {"another port of the allowed host",
             "CONNECT localhost:" + std::to_string(service_port + 1) + " HTTP/1.1\r\n\r\n"},
            {"another host", "CONNECT leak.example:443 HTTP/1.1\r\n\r\n"},
            {"a suffix look-alike", "CONNECT xlocalhost:" + port + " HTTP/1.1\r\n\r\n"},
            {"a plain request", "GET http://" + allowed + "/ HTTP/1.1\r\n\r\n"},
            {"bytes before the tunnel", "CONNECT " + allowed + " HTTP/1.1\r\n\r\nearly"},
            {"a second target on the line", "CONNECT " + allowed + " x HTTP/1.1\r\n\r\n"},
            {"a head that never ends",
             "CONNECT " + allowed + " HTTP/1.1\r\n" + std::string(5000, 'x')},
        };
        for (const auto& [name, request] : refused) {
            fd = connect_to(sink_port);
            reply = exchange(fd, request);
            check(reply.empty(), std::string(name) + " is closed unanswered", reply);
            close(fd);
        }
        // The detail shows how many connections reached the service anyway.
        check(service_connections.load() == before, "nothing refused reached the service",
              std::to_string(service_connections.load() - before));
        // Quitting the loop lets main join this thread and report.
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    client.join();
    g_main_loop_unref(loop);
    std::printf("%d failure(s)\n", failures);
    // Exit status 0 only when no check failed.
    return failures == 0 ? 0 : 1;
}
