#include "main/update/https_fetch.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace ombrevale::shell::update {
namespace {

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// libcurl's global state, set up once for the process and kept until exit.
void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
    });
}

struct Transfer {
    std::size_t max_bytes;
    const std::stop_token* stop;
    const std::function<bool(std::span<const std::uint8_t>)>* sink;
    std::vector<std::uint8_t> body;
    std::size_t received = 0;
    bool too_large = false;
    bool refused = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > transfer.max_bytes - transfer.received) {
        transfer.too_large = true;
        return 0;  // a short count ends the transfer
    }
    transfer.received += bytes;
    const auto* first = reinterpret_cast<const std::uint8_t*>(data);
    if (*transfer.sink) {
        if (!(*transfer.sink)(std::span(first, bytes))) {
            transfer.refused = true;
            return 0;
        }
    } else {
        transfer.body.insert(transfer.body.end(), first, first + bytes);
    }
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.stop->stop_requested() ? 1 : 0;
}

// Adds the trusted host's certificates to the store of a connection to that
// host; a connection elsewhere gets nothing. libcurl calls it before every
// handshake, a redirect's included, once its own trust is in the store; the
// connection's address is the handle's effective URL by then.
CURLcode add_host_certificate(CURL* easy, void* ssl_context, void* user) {
    const auto& trust = *static_cast<const HostCertificate*>(user);
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr)
        return CURLE_SSL_CERTPROBLEM;
    const std::optional<std::string> host = https_host(url);
    const std::optional<std::string> trusted = https_host("https://" + trust.host + "/");
    if (!host || !trusted || *host != *trusted) return CURLE_OK;

    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    if (store == nullptr || trust.pem.size() > static_cast<std::size_t>(INT_MAX))
        return CURLE_SSL_CERTPROBLEM;
    std::unique_ptr<BIO, BioFree> pem(
        BIO_new_mem_buf(trust.pem.data(), static_cast<int>(trust.pem.size())));
    if (!pem) return CURLE_OUT_OF_MEMORY;
    int added = 0;
    for (;;) {
        std::unique_ptr<X509, X509Free> certificate(
            PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr));
        if (!certificate) break;
        if (X509_STORE_add_cert(store, certificate.get()) != 1) return CURLE_SSL_CERTPROBLEM;
        ++added;
    }
    // The read that ends the loop leaves its "no start line" on this
    // thread's error queue, where libcurl would later take it for its own.
    ERR_clear_error();
    return added > 0 ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

class Request {
  public:
    Request() : easy_(curl_easy_init()) {}
    bool valid() const { return easy_ != nullptr; }

    template <class T>
    void set(CURLoption option, T value) {
        // Setting a known option on a live handle only fails for options this
        // libcurl lacks; the build's libcurl has all of these.
        (void)curl_easy_setopt(easy_.get(), option, value);
    }
    // An option that a libcurl with another TLS library may lack.
    template <class T>
    [[nodiscard]] bool try_set(CURLoption option, T value) {
        return curl_easy_setopt(easy_.get(), option, value) == CURLE_OK;
    }
    void add_header(const std::string& line) {
        curl_slist* grown = curl_slist_append(headers_.get(), line.c_str());
        if (grown == nullptr) return;
        (void)headers_.release();
        headers_.reset(grown);
    }
    CURLcode perform() {
        if (headers_) set(CURLOPT_HTTPHEADER, headers_.get());
        return curl_easy_perform(easy_.get());
    }
    long status() const {
        long code = 0;
        (void)curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

  private:
    std::unique_ptr<CURL, EasyFree> easy_;
    std::unique_ptr<curl_slist, ListFree> headers_;
};

}  // namespace

std::optional<std::string> https_host(std::string_view url) {
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    if (!parsed) return std::nullopt;
    const std::string text(url);
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK || raw == nullptr)
        return std::nullopt;
    const std::unique_ptr<char, CurlTextFree> host(raw);
    std::string lowered(host.get());
    if (lowered.empty()) return std::nullopt;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

Expected<FetchResponse, FetchError> https_get(std::string_view url, const FetchOptions& options) {
    ensure_curl();
    // Declared before the handle, which points at them until it is freed.
    Transfer transfer{options.max_bytes, &options.stop, &options.sink, {}, 0, false, false};
    char reason[CURL_ERROR_SIZE] = {};
    const std::string address(url);
    Request request;
    if (!request.valid())
        return unexpected(FetchError{FetchError::Kind::Transfer, "out of memory"});

    request.set(CURLOPT_URL, address.c_str());
    request.set(CURLOPT_PROTOCOLS_STR, "https");
    request.set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    request.set(CURLOPT_FOLLOWLOCATION, 1L);
    request.set(CURLOPT_MAXREDIRS, 10L);
    request.set(CURLOPT_SSL_VERIFYPEER, 1L);
    request.set(CURLOPT_SSL_VERIFYHOST, 2L);
    request.set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (options.ca_bundle) {
        request.set(CURLOPT_CAINFO, options.ca_bundle->c_str());
        request.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (options.host_certificate) {
        // Without the callback (a libcurl on another TLS library) the
        // certificate could not be added, and the feed would fail anyway.
        if (!request.try_set(CURLOPT_SSL_CTX_FUNCTION, &add_host_certificate) ||
            !request.try_set(CURLOPT_SSL_CTX_DATA,
                             static_cast<const void*>(&*options.host_certificate)))
            return unexpected(FetchError{FetchError::Kind::Transfer,
                                         "this libcurl cannot add a trusted certificate"});
#if LIBCURL_VERSION_NUM >= 0x075700
        // No store kept for the handle's later connections: one to another
        // host must not find the certificate in it.
        request.set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    }
    // Worker threads: no signals for time-outs.
    request.set(CURLOPT_NOSIGNAL, 1L);
    request.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    request.set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    request.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    request.set(CURLOPT_WRITEFUNCTION, &on_data);
    request.set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    request.set(CURLOPT_NOPROGRESS, 0L);
    request.set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    request.set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    request.set(CURLOPT_ERRORBUFFER, reason);
    if (!options.accept.empty()) request.add_header("Accept: " + options.accept);
    if (!options.user_agent.empty()) request.set(CURLOPT_USERAGENT, options.user_agent.c_str());

    const CURLcode code = request.perform();
    if (code == CURLE_FILESIZE_EXCEEDED || transfer.too_large)
        return unexpected(FetchError{FetchError::Kind::TooLarge, {}});
    if (transfer.refused) return unexpected(FetchError{FetchError::Kind::Sink, {}});
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return unexpected(FetchError{FetchError::Kind::Cancelled, {}});
    if (code != CURLE_OK)
        return unexpected(FetchError{FetchError::Kind::Transfer,
                                     reason[0] != '\0' ? reason : curl_easy_strerror(code)});
    return FetchResponse{request.status(), std::move(transfer.body)};
}

}  // namespace ombrevale::shell::update
