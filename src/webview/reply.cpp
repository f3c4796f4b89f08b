#include "webview/reply.h"

#include <utility>

namespace ombrevale::webview {

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (sink_) complete({false, SecureString("reply dropped")});
        sink_ = std::move(other.sink_);
    }
    return *this;
}

Reply::~Reply() {
    if (sink_) complete({false, SecureString("reply dropped")});
}

void Reply::resolve(SecureString json) {
    complete({true, std::move(json)});
}

void Reply::reject(std::string_view error_text) {
    complete({false, SecureString(error_text)});
}

void Reply::complete(ReplyOutcome outcome) {
    if (auto sink = std::exchange(sink_, nullptr)) sink->complete(std::move(outcome));
}

}  // namespace ombrevale::webview
