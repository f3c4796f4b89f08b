// The answer channel of one invoke. It is completed exactly once, from any
// thread: resolve with a JSON value or reject with an error text, which the
// page receives as a rejected promise carrying that plain string. The
// backend delivers the answer on the main thread. Both travel in wiped
// memory (an answer may carry recovery words or a backup), and the backend
// wipes its own copies once the page has the answer. A reply destroyed before
// it was completed rejects with "reply dropped", so a page never waits for
// an answer that cannot come.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "primitives/secure_memory.h"

namespace ombrevale::webview {

struct ReplyOutcome {
    bool ok = false;
    SecureString value;  // ok: compact JSON text; otherwise the error text
};

// The error a reply destroyed before it was completed rejects with.
inline constexpr std::string_view kReplyDroppedText = "reply dropped";

// Where a backend receives completed replies. Per reply, either complete or
// drop is called, once, on the completing thread.
class ReplySink {
  public:
    virtual ~ReplySink() = default;
    virtual void complete(ReplyOutcome outcome) = 0;
    // The reply is released unanswered: the page is to get the rejection
    // kReplyDroppedText. Runs in destructors, so it never throws. This
    // default builds the rejection and completes with it, and gives up
    // silently when that fails for want of memory; a backend whose page
    // must get the answer whatever happens (the GTK one) delivers it with
    // what it prepared beforehand, allocating nothing.
    virtual void drop() noexcept {
        try {
            complete({false, SecureString(kReplyDroppedText)});
        } catch (...) {
        }
    }
};

class Reply {
  public:
    explicit Reply(std::shared_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    // Drops an unanswered reply (ReplySink::drop): allocates nothing here
    // and cannot throw.
    ~Reply();

    // json must be one compact JSON value. Ignored when already completed.
    void resolve(SecureString json);
    // Ignored when already completed.
    void reject(std::string_view error_text);

    [[nodiscard]] bool pending() const { return sink_ != nullptr; }

  private:
    void complete(ReplyOutcome outcome);
    std::shared_ptr<ReplySink> sink_;
};

}  // namespace ombrevale::webview
