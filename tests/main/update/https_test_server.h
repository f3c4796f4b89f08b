// A small HTTPS server on the loopback address for the update tests, with
// the test-only certificate of tests/data/update (its CA is tls-ca.pem).
// It serves fixed answers by path, one connection at a time, and records
// the requests it saw. Everything stops when the object is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/update/update_test_support.h"

namespace ombrevale::shell::update::test {

class HttpsTestServer {
  public:
    struct Response {
        int status = 200;
        std::string body;
        bool chunked = false;  // send the body without a length, in chunks
        std::string location;  // a Location header (for redirects)
        // A chunked body is sent this many times over, generated as it goes
        // (a large package without holding it).
        std::size_t repeat = 1;
    };
    struct Request {
        std::string path;
        std::string headers;  // the raw header lines
    };

    HttpsTestServer() {
        // The certificate chain and key come from the fixture files. The clients trust them
        // through ca_bundle().
        context_.reset(SSL_CTX_new(TLS_server_method()));
        if (!context_ ||
            SSL_CTX_use_certificate_chain_file(
                context_.get(), fixture_path("update/tls-server.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_.get(),
                                        fixture_path("update/tls-server-key.pem").c_str(),
                                        SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test server: cannot load its certificate");
        // The port is left at zero, so bind picks a free loopback port. getsockname then reads
        // back the port that was chosen.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("test server: cannot listen");
        port_ = ntohs(address.sin_port);
        // The serving thread starts only after the listener is ready, so url() and a first connect
        // are valid as soon as the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpsTestServer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        released_.notify_all();
        // serve() checks stop_ at least every 20 ms, so join returns once any connection being
        // answered is done.
        thread_.join();
        ::close(listener_);
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Answers GET `path` with `response` from now on; other paths get 404.
    void route(const std::string& path, Response response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }
    // While held, a request is recorded but not answered until release.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    // The port comes from the constructor, so this can be read without the lock. With an empty
    // path it gives the base address, which tests cut the port from.
    std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    // Returns a copy made under the lock, so a test can read it while the server thread keeps
    // appending.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t requests_for(std::string_view path) const {
        std::size_t count = 0;
        // Compares the exact path text from the request line, including any query.
        for (const Request& request : requests()) count += request.path == path ? 1 : 0;
        return count;
    }
    static std::string ca_bundle() { return fixture_path("update/tls-ca.pem"); }

  private:
    struct ContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    // Connections are handled one at a time on this thread. A slow client delays every later one
    // until its answer ends or its socket times out.
    void serve() {
        // A client that hangs up mid-answer must not end the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The signal mask is per thread, so only this thread is covered. A write to a closed peer
        // then fails with an error instead of raising SIGPIPE.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The 20 ms poll timeout is what lets the loop notice stop_ when no client connects.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A client that stops talking is given up after a minute: a
            // sanitized client on a starved machine can take seconds to
            // send its greeting.
            timeval limit{60, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            answer(fd);
            ::close(fd);
            // Clears this thread's OpenSSL error queue, so errors from a failed handshake or write
            // do not carry over to the next connection.
            ERR_clear_error();
        }
    }

    // A failed handshake, a closed read, or a request line without two spaces ends the connection
    // without any answer.
    void answer(int fd) {
        std::unique_ptr<SSL, SslFree> ssl(SSL_new(context_.get()));
        if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1) return;
        std::string head;
        char buffer[4096];
        // Reads until the blank line that ends the headers. It stops after 64 KiB even without
        // that line and parses what it has.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const int got = SSL_read(ssl.get(), buffer, sizeof(buffer));
            if (got <= 0) return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t space = head.find(' ');
        const std::size_t space2 = head.find(' ', space + 1);
        if (space == std::string::npos || space2 == std::string::npos) return;
        // For "GET /ok HTTP/1.1", the spaces are at 3 and 7, so the path is substr(4, 3) == "/ok".
        // The whole head, request line included, is kept as the headers.
        Request request{head.substr(space + 1, space2 - space - 1), head};
        Response response{404, "not found", false, {}};
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(request);
            // The request is recorded before waiting, so a test can see that it arrived while it
            // is held. A stop also ends the wait, so destruction never hangs here.
            released_.wait(lock, [&] { return !held_ || stop_; });
            const auto found = routes_.find(request.path);
            // The route is looked up after the hold, so a route changed during the hold is the one
            // answered.
            if (found != routes_.end()) response = found->second;
        }
        std::string out =
            "HTTP/1.1 " + std::to_string(response.status) + " Test\r\n" + "Connection: close\r\n";
        if (!response.location.empty()) out += "Location: " + response.location + "\r\n";
        // A 204 gets no body and no length header.
        if (response.status == 204) {
            out += "\r\n";
        } else if (response.chunked) {
            out += "Transfer-Encoding: chunked\r\n\r\n";
            if (!send_all(ssl.get(), out)) return;
            out.clear();
            // A repeated body is sent in 64 KiB chunks and a single one in 1000-byte chunks. A
            // 2500-byte body thus goes out as sizes 3e8, 3e8 and 1f4, each written in hex before
            // its data.
            const std::size_t piece = response.repeat > 1 ? 65536 : 1000;
            for (std::size_t round = 0; round < response.repeat; ++round) {
                for (std::size_t at = 0; at < response.body.size(); at += piece) {
                    const std::string_view chunk =
                        std::string_view(response.body).substr(at, piece);
                    char size[32];
                    std::snprintf(size, sizeof(size), "%zx\r\n", chunk.size());
                    if (!send_all(ssl.get(), size + std::string(chunk) + "\r\n")) return;
                }
            }
            // The final zero-size chunk is left in out and sent by the shared send below.
            out += "0\r\n\r\n";
        } else {
            out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n" +
                   response.body;
        }
        if (!send_all(ssl.get(), out)) return;
        SSL_shutdown(ssl.get());
    }

    // Writes in slices of at most 16384 bytes, which keeps the length within int for SSL_write.
    // Any non-positive result gives up on the whole answer.
    static bool send_all(SSL* ssl, std::string_view out) {
        std::size_t sent = 0;
        while (sent < out.size()) {
            const int put =
                SSL_write(ssl, out.data() + sent,
                          static_cast<int>(std::min<std::size_t>(out.size() - sent, 16384)));
            if (put <= 0) return false;
            sent += static_cast<std::size_t>(put);
        }
        return true;
    }

    std::unique_ptr<SSL_CTX, ContextFree> context_;
    int listener_ = -1;
    int port_ = 0;
    // stop_ is atomic because serve() reads it without taking mutex_.
    std::atomic<bool> stop_{false};
    // mutex_ guards held_, routes_ and requests_. It is mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::map<std::string, Response> routes_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace ombrevale::shell::update::test
