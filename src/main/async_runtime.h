// The shell's own asynchronous runtime: a pool of workers that run the
// asynchronous commands' tasks, and a pool of blocking threads that grows
// as calls arrive, up to a ceiling, and runs the slow work (the security
// core's operations, the update feed's network requests), so a worker never
// waits for it. Calls beyond the ceiling wait in a bounded queue; a thread
// left idle for a while ends while more threads remain than workers, so a
// burst of slow calls does not keep its threads for good.
//
// A blocking call reports its outcome, a value or the exception it ended
// with, back to a worker as a task of its own:
//
//   runtime.spawn_blocking([] { return slow(); },
//                          [](Joined<Value> outcome) { /* on a worker */ });
//
// The application keeps one runtime as managed state (runtime_of); its
// threads start on first use.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "primitives/result.h"
#include "webview/app_handle.h"

namespace ombrevale::shell {

// A move-only piece of work, run at most once. One that is dropped unrun
// destroys what it holds without running.
class Task {
  public:
    Task() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task>>>
    explicit Task(F body) : body_(std::make_unique<Model<F>>(std::move(body))) {}

    [[nodiscard]] explicit operator bool() const { return body_ != nullptr; }
    // Runs the body and releases it.
    void operator()() {
        auto body = std::move(body_);
        body->run();
    }

  private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void run() = 0;
    };
    template <class F>
    struct Model final : Concept {
        explicit Model(F f) : body(std::move(f)) {}
        void run() override { body(); }
        F body;
    };
    std::unique_ptr<Concept> body_;
};

// What a blocking call ended with: its value, or the exception it threw.
// The exception is null when the call was dropped before it ran (the
// runtime stopped).
template <class T>
using Joined = Expected<T, std::exception_ptr>;

// The blocking pool's bounds.
struct BlockingLimits {
    // The most blocking threads at once; calls beyond them wait their turn.
    std::size_t max_threads = 16;
    // The most calls waiting for a thread; one more is refused.
    std::size_t max_queued = 1024;
    // How long a thread waits for a call before it ends, when more blocking
    // threads remain than the worker pool has workers.
    std::chrono::milliseconds keep_alive{10'000};
};

class AsyncRuntime {
  public:
    // `workers` threads in the worker pool; 0 for the machine's
    // hardware_concurrency (at least one). No thread starts here.
    explicit AsyncRuntime(std::size_t workers = 0, BlockingLimits limits = {});
    // Stops taking work, drops what was not started, and waits for the
    // threads to finish their current work (a thread that destroys the
    // runtime itself is left to end on its own).
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // Queues `task` for a worker, starting the workers on first use.
    // false (the task dropped unrun) once the runtime is stopping or when a
    // thread cannot be started.
    [[nodiscard]] bool spawn(Task task);

    // The blocking threads running now (tests).
    [[nodiscard]] std::size_t blocking_thread_count() const;
    // true when no task or blocking call is queued or running, and none
    // still holds what it captured (tests: work done, its captures released).
    [[nodiscard]] bool idle() const;

    // Runs `call` on a blocking thread (a new one when none is idle and the
    // ceiling is not reached; otherwise it waits in the queue), then
    // `on_done` with its Joined outcome on a worker. An exception `call`
    // throws is its outcome; one `on_done` throws is dropped. When the call
    // is dropped unrun, or its report cannot be queued, `on_done` runs on
    // the dropping thread instead, so it always runs once unless `on_done`
    // itself is dropped with a runtime that has stopped. false when the
    // call could not be queued (the runtime stopping, the queue full; on_done
    // has then run with the null exception).
    template <class Call, class Done>
    bool spawn_blocking(Call call, Done on_done) {
        using T = std::invoke_result_t<Call&>;
        static_assert(!std::is_void_v<T>, "a blocking call answers a value");
        auto state = std::make_unique<BlockingState<Call, Done, T>>(std::move(call),
                                                                    std::move(on_done), this);
        return run_blocking(Task([state = std::move(state)]() mutable { state->run(); }));
    }

  private:
    struct Pool;
    static void blocking_thread_body(const std::shared_ptr<Pool>& pool, std::stop_token stop);

    template <class Call, class Done, class T>
    struct BlockingState {
        BlockingState(Call c, Done d, AsyncRuntime* r)
            : call(std::move(c)), done(std::move(d)), pool(r->pool_) {}
        BlockingState(const BlockingState&) = delete;
        BlockingState& operator=(const BlockingState&) = delete;
        ~BlockingState() {
            if (!reported) report_here(Joined<T>(unexpected(std::exception_ptr())));
        }
        void run() {
            Joined<T> outcome = [&]() -> Joined<T> {
                try {
                    return Joined<T>(call());
                } catch (...) {
                    return unexpected(std::current_exception());
                }
            }();
            reported = true;
            Task report([done = std::move(done), outcome = std::move(outcome)]() mutable {
                run_quietly(done, std::move(outcome));
            });
            if (!post(pool, report)) report();
        }
        void report_here(Joined<T> outcome) {
            reported = true;
            run_quietly(done, std::move(outcome));
        }
        template <class F, class O>
        static void run_quietly(F& f, O outcome) {
            try {
                f(std::move(outcome));
            } catch (...) {
            }
        }

        Call call;
        Done done;
        std::shared_ptr<Pool> pool;
        bool reported = false;
    };

    // Queues `task` for a worker; takes it only when it answers true.
    [[nodiscard]] static bool post(const std::shared_ptr<Pool>& pool, Task& task);
    [[nodiscard]] bool run_blocking(Task job);

    std::shared_ptr<Pool> pool_;
};

// The managed value of type T, registered from `make()` when there is none
// yet. Of two threads that race here both get the one that was registered.
template <class T, class Make>
std::shared_ptr<T> managed_or_new(const webview::AppHandle& app, Make&& make) {
    if (auto found = app.state<T>()) return found;
    (void)app.manage(std::shared_ptr<T>(make()));
    return app.state<T>();
}

// The application's runtime, created on first use as its managed state.
[[nodiscard]] std::shared_ptr<AsyncRuntime> runtime_of(const webview::AppHandle& app);

}  // namespace ombrevale::shell
