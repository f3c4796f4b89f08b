#include "webview/reply.h"

#include <utility>

namespace ombrevale::webview {

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (sink_) complete({false, "reply dropped"});
        sink_ = std::move(other.sink_);
    }
    return *this;
}

Reply::~Reply() {
    if (sink_) complete({false, "reply dropped"});
}

void Reply::resolve(std::string json) {
    complete({true, std::move(json)});
}

void Reply::reject(std::string error_text) {
    complete({false, std::move(error_text)});
}

void Reply::complete(ReplyOutcome outcome) {
    if (auto sink = std::exchange(sink_, nullptr)) sink->complete(std::move(outcome));
}

}  // namespace ombrevale::webview
