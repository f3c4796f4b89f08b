#include "main/async_runtime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace ombrevale::shell {

struct AsyncRuntime::Pool {
    std::mutex mutex;
    std::condition_variable_any work;      // a task for the workers, or stopping
    std::condition_variable_any blocking;  // a blocking call, or stopping
    std::deque<Task> tasks;
    std::deque<Task> calls;
    std::size_t worker_count = 1;
    BlockingLimits limits;
    std::size_t idle_blocking = 0;
    std::size_t running = 0;  // tasks and calls taken and not yet released
    bool stopping = false;
    std::vector<std::jthread> workers;
    std::vector<std::jthread> blocking_threads;
};

namespace {

// Takes the next task of `queue` when there is one; false when stopping.
bool next(std::unique_lock<std::mutex>& lock, std::condition_variable_any& ready,
          std::deque<Task>& queue, const bool& stopping, std::stop_token stop, Task& out) {
    ready.wait(lock, stop, [&] { return stopping || !queue.empty(); });
    if (stopping || queue.empty()) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

// A task that throws has answered nothing it could still answer; what it
// held is released, and the thread goes on with the next.
void run_task(Task& task) {
    try {
        task();
    } catch (...) {
    }
}

}  // namespace

AsyncRuntime::AsyncRuntime(std::size_t workers, BlockingLimits limits)
    : pool_(std::make_shared<Pool>()) {
    if (workers == 0) workers = std::thread::hardware_concurrency();
    pool_->worker_count = workers == 0 ? 1 : workers;
    if (limits.max_threads == 0) limits.max_threads = 1;
    pool_->limits = limits;
}

std::size_t AsyncRuntime::blocking_thread_count() const {
    std::lock_guard<std::mutex> lock(pool_->mutex);
    return pool_->blocking_threads.size();
}

bool AsyncRuntime::idle() const {
    std::lock_guard<std::mutex> lock(pool_->mutex);
    return pool_->tasks.empty() && pool_->calls.empty() && pool_->running == 0;
}

AsyncRuntime::~AsyncRuntime() {
    std::vector<std::jthread> threads;
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(pool_->mutex);
        pool_->stopping = true;
        threads.swap(pool_->workers);
        for (auto& thread : pool_->blocking_threads) threads.push_back(std::move(thread));
        pool_->blocking_threads.clear();
        dropped.swap(pool_->tasks);
        for (auto& call : pool_->calls) dropped.push_back(std::move(call));
        pool_->calls.clear();
    }
    pool_->work.notify_all();
    pool_->blocking.notify_all();
    // Unrun work is dropped outside the lock: a dropped blocking call
    // reports to its owner from here.
    dropped.clear();
    for (auto& thread : threads) {
        thread.request_stop();
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();  // its loop holds the pool and ends by itself
        else if (thread.joinable())
            thread.join();
    }
}

bool AsyncRuntime::post(const std::shared_ptr<Pool>& pool, Task& task) {
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (pool->stopping) return false;
        try {
            while (pool->workers.size() < pool->worker_count) {
                pool->workers.emplace_back([pool](std::stop_token stop) {
                    std::unique_lock<std::mutex> lock(pool->mutex);
                    Task task;
                    while (next(lock, pool->work, pool->tasks, pool->stopping, stop, task)) {
                        ++pool->running;
                        lock.unlock();
                        run_task(task);
                        task = Task();
                        lock.lock();
                        --pool->running;
                    }
                });
            }
            pool->tasks.push_back(std::move(task));
        } catch (...) {
            // No worker could be started, or no memory for the queue: the
            // caller still holds the task.
            return false;
        }
    }
    pool->work.notify_one();
    return true;
}

bool AsyncRuntime::spawn(Task task) {
    return post(pool_, task);
}

bool AsyncRuntime::run_blocking(Task job) {
    const std::shared_ptr<Pool>& pool = pool_;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (pool->stopping) return false;  // `job` reports its drop as it goes
        if (pool->calls.size() >= pool->limits.max_queued) return false;
        try {
            // Every queued call has an idle thread waiting for it, or gets
            // one, up to the ceiling; beyond it the call waits its turn.
            if (pool->calls.size() >= pool->idle_blocking &&
                pool->blocking_threads.size() < pool->limits.max_threads) {
                pool->blocking_threads.emplace_back(
                    [pool](std::stop_token stop) { blocking_thread_body(pool, stop); });
            }
            pool->calls.push_back(std::move(job));
        } catch (...) {
            return false;
        }
    }
    pool->blocking.notify_one();
    return true;
}

// The body of one blocking thread: runs calls until the runtime stops, or
// until it has waited keep_alive for one while more blocking threads remain
// than workers; it then takes itself out of the pool and ends.
void AsyncRuntime::blocking_thread_body(const std::shared_ptr<Pool>& pool, std::stop_token stop) {
    std::unique_lock<std::mutex> lock(pool->mutex);
    Task call;
    for (;;) {
        ++pool->idle_blocking;
        const bool ready = pool->blocking.wait_for(lock, stop, pool->limits.keep_alive, [&] {
            return pool->stopping || !pool->calls.empty();
        });
        --pool->idle_blocking;
        if (pool->stopping || stop.stop_requested()) return;
        if (!ready || pool->calls.empty()) {
            if (pool->blocking_threads.size() <= pool->worker_count) continue;
            // Idle too long with threads to spare: leave the pool. The
            // runtime's destructor, which joins the pool's threads, takes
            // them under this lock, so it never waits for this one.
            const auto self = std::this_thread::get_id();
            for (auto it = pool->blocking_threads.begin(); it != pool->blocking_threads.end();
                 ++it) {
                if (it->get_id() == self) {
                    it->detach();
                    pool->blocking_threads.erase(it);
                    break;
                }
            }
            return;
        }
        call = std::move(pool->calls.front());
        pool->calls.pop_front();
        ++pool->running;
        lock.unlock();
        run_task(call);
        call = Task();
        lock.lock();
        --pool->running;
    }
}

std::shared_ptr<AsyncRuntime> runtime_of(const webview::AppHandle& app) {
    return managed_or_new<AsyncRuntime>(app, [] { return new AsyncRuntime(); });
}

}  // namespace ombrevale::shell
