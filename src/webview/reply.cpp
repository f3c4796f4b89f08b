/*
 * Passes each reply's outcome to its sink at most once: clearing sink_ before calling it turns
 * later completions and destruction into no-ops.
 */
#include "webview/reply.h"

#include <utility>

namespace ombrevale::webview {

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        // An overwritten unanswered reply is dropped first, so its page still gets a rejection.
        if (auto sink = std::exchange(sink_, nullptr)) sink->drop();
        sink_ = std::move(other.sink_);
    }
    return *this;
}

Reply::~Reply() {
    if (auto sink = std::exchange(sink_, nullptr)) sink->drop();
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
