// The answer channel of one invoke. It is completed exactly once, from any
// thread: resolve with a JSON value or reject with an error text, which the
// page receives as a rejected promise carrying that plain string. The
// backend delivers the answer on the main thread. A reply destroyed before
// it was completed rejects with "reply dropped", so a page never waits for
// an answer that cannot come.
#pragma once

#include <memory>
#include <string>

namespace ombrevale::webview {

struct ReplyOutcome {
    bool ok = false;
    std::string value;  // ok: compact JSON text; otherwise the error text
};

// Where a backend receives completed replies. complete is called at most
// once per reply, on the completing thread.
class ReplySink {
  public:
    virtual ~ReplySink() = default;
    virtual void complete(ReplyOutcome outcome) = 0;
};

class Reply {
  public:
    explicit Reply(std::shared_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    // json must be one compact JSON value. Ignored when already completed.
    void resolve(std::string json);
    // Ignored when already completed.
    void reject(std::string error_text);

    [[nodiscard]] bool pending() const { return sink_ != nullptr; }

  private:
    void complete(ReplyOutcome outcome);
    std::shared_ptr<ReplySink> sink_;
};

}  // namespace ombrevale::webview
