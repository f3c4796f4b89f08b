/*
 * Runs the application's hooks with no window or display. HeadlessApp owns a HookRunner built
 * around an AppHandle whose runtime is the inner Backend, so what the hooks ask of the runtime
 * (events, zoom, exit, restart, secret clears, input forgets) is recorded under one mutex for the
 * caller to read back. Tasks posted to the main thread wait in a queue until the caller drives
 * them with run_main_tasks or await_reply, so the caller's thread acts as the main thread. A
 * command goes through deliver, whose reply sink posts the outcome back as a main-thread task into
 * a shared slot that await_reply waits on.
 */
#include "webview/headless.h"

#include <utility>

#include "webview/downloads.h"
#include "webview/secret_copy_gate.h"

namespace ombrevale::webview {

// Implements Runtime by recording each call; the observer setters and readers next to the
// overrides are what HeadlessApp exposes.
class HeadlessApp::Backend : public Runtime {
  public:
    Backend(std::string window_label, UserInputRecord::Now input_clock)
        : window_label_(std::move(window_label)), copy_gate_(std::move(input_clock), nullptr) {}

    // Main thread only, as in the real backend.
    SecretCopyGate& copy_gate() { return copy_gate_; }

    // Never refuses: the task waits in the queue, and the notify wakes a run_tasks that is waiting
    // on its condition.
    bool post_to_main(std::function<void()> task) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_all();
        return true;
    }

    // The observer is copied under the lock and called after it is released, so it may call back
    // into the backend without deadlocking on the non-recursive mutex; it runs on the emitting
    // thread, whose id the event records.
    bool emit(std::string_view name, std::string_view payload_json) override {
        Emitted event{std::string(name), std::string(payload_json), std::this_thread::get_id()};
        std::function<void(const Emitted&)> observer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            emitted_.push_back(event);
            observer = observer_;
        }
        if (observer) observer(event);
        return true;
    }

    bool set_zoom(std::string_view window_label, double factor) override {
        // Accepts only this window's label and a factor from 0.25 to 5.0 inclusive; the negated
        // form also refuses NaN. E.g. 0.2 or 5.5 return false and record nothing.
        if (window_label != window_label_ || !(factor >= 0.25 && factor <= 5.0)) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        zooms_.push_back({std::string(window_label), factor});
        return true;
    }

    void exit(int code) override {
        std::function<void(int)> on_exit;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the first code is kept: exit(2) then exit(0) leaves exit_code() at 2, though
            // the observer hears both.
            if (!exit_code_) exit_code_ = code;
            on_exit = on_exit_;
        }
        if (on_exit) on_exit(code);
    }

    // Counted under the lock and observed outside it, in the same pattern as emit.
    void clear_copied_secret() override {
        std::function<void()> observer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++secret_clears_;
            observer = on_secret_clear_;
        }
        if (observer) observer();
    }
    void set_secret_clear_observer(std::function<void()> observer) {
        std::lock_guard<std::mutex> lock(mutex_);
        on_secret_clear_ = std::move(observer);
    }
    int secret_clears() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return secret_clears_;
    }

    void forget_user_input() override {
        std::function<void()> observer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++input_forgets_;
            observer = on_input_forget_;
        }
        if (observer) observer();
        // Done here on the main thread; owed from any other until the task
        // runs.
        if (copy_gate_.forget()) (void)post_to_main([this] { copy_gate_.catch_up(); });
    }
    void set_input_forget_observer(std::function<void()> observer) {
        std::lock_guard<std::mutex> lock(mutex_);
        on_input_forget_ = std::move(observer);
    }
    int input_forgets() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return input_forgets_;
    }

    void set_exit_observer(std::function<void(int)> on_exit) {
        std::lock_guard<std::mutex> lock(mutex_);
        on_exit_ = std::move(on_exit);
    }

    // Only recorded for restart_requested(); nothing is restarted here.
    void restart() override {
        std::lock_guard<std::mutex> lock(mutex_);
        restart_requested_ = true;
    }
    bool restart_requested() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return restart_requested_;
    }

    // Runs queued tasks; with wait_for set, blocks until it is true.
    void run_tasks(const std::function<bool()>& done = {}) {
        // Without done it drains the queue and returns. With done it waits on changed_ until a
        // task arrives or done() holds, and returns only when the queue is empty and done() is
        // true. Tasks run outside the lock, so they may post more.
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (tasks_.empty()) {
                    if (!done) return;
                    // done() is called with mutex_ held, so it must not lock mutex_; the wait ends
                    // only after a post_to_main or notify() wakes it.
                    changed_.wait(lock, [&] { return !tasks_.empty() || done(); });
                    if (tasks_.empty()) return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    void set_observer(std::function<void(const Emitted&)> observer) {
        std::lock_guard<std::mutex> lock(mutex_);
        observer_ = std::move(observer);
    }
    std::vector<Emitted> emitted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return emitted_;
    }
    std::vector<Zoom> zooms() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return zooms_;
    }
    std::optional<int> exit_code() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return exit_code_;
    }
    // Wakes run_tasks so that it checks done again; each reply sink calls it after filling its
    // slot.
    void notify() { changed_.notify_all(); }

  private:
    std::string window_label_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    std::vector<Emitted> emitted_;
    std::vector<Zoom> zooms_;
    std::optional<int> exit_code_;
    bool restart_requested_ = false;
    std::function<void(const Emitted&)> observer_;
    std::function<void(int)> on_exit_;
    int secret_clears_ = 0;
    std::function<void()> on_secret_clear_;
    int input_forgets_ = 0;
    std::function<void()> on_input_forget_;
    // No display: no stamps to compare.
    SecretCopyGate copy_gate_;
};

namespace {

// Delivers the outcome on the main thread, like the real backend.
class HeadlessReplySink : public ReplySink {
  public:
    HeadlessReplySink(std::shared_ptr<Runtime> runtime,
                      std::shared_ptr<std::optional<ReplyOutcome>> slot,
                      std::function<void()> notify)
        : runtime_(std::move(runtime)), slot_(std::move(slot)), notify_(std::move(notify)) {}
    // Copies of slot and notify go into the task, so the task does not depend on this sink still
    // existing when it runs.
    void complete(ReplyOutcome outcome) override {
        auto slot = slot_;
        auto notify = notify_;
        (void)runtime_->post_to_main([slot, notify, outcome = std::move(outcome)]() mutable {
            *slot = std::move(outcome);
            notify();
        });
    }

  private:
    std::shared_ptr<Runtime> runtime_;
    std::shared_ptr<std::optional<ReplyOutcome>> slot_;
    std::function<void()> notify_;
};

}  // namespace

// The backend is held both here and by the AppHandle, which takes it as its runtime.
HeadlessApp::HeadlessApp(Builder builder, Context context, PathEnvironment env,
                         UserInputRecord::Now input_clock)
    : backend_(std::make_shared<Backend>(context.config.window.label, std::move(input_clock))),
      window_label_(context.config.window.label) {
    AppHandle app(std::move(context.config), std::move(env), backend_);
    runner_ = std::make_unique<HookRunner>(std::move(builder).take_hooks(), std::move(app));
}

HeadlessApp::~HeadlessApp() = default;

Expected<void, std::string> HeadlessApp::start() {
    // Plugins are initialised before setup; a plugin error returns at once and setup does not run.
    auto plugins = runner_->initialise_plugins();
    if (!plugins) return plugins;
    return runner_->run_setup();
}

ReplyOutcome HeadlessApp::invoke(const std::string& command, const std::string& args_json,
                                 const std::string& window_label) {
    // Returns only after the reply's sink has completed and its task has run on this thread.
    return await_reply(deliver(command, args_json, false, window_label));
}

ReplyOutcome HeadlessApp::invoke_bytes(const std::string& command,
                                       const std::string& bytes_json_array,
                                       const std::string& window_label) {
    return await_reply(deliver(command, bytes_json_array, true, window_label));
}

HeadlessApp::PendingReply HeadlessApp::send(const std::string& command,
                                            const std::string& args_json,
                                            const std::string& window_label) {
    // Returns before the reply arrives; pass the result to await_reply to get the outcome.
    return deliver(command, args_json, false, window_label);
}

ReplyOutcome HeadlessApp::await_reply(const PendingReply& pending) {
    const auto& slot = pending.slot_;
    // Other queued tasks run too while waiting, in queue order; the outcome is then moved out of
    // the slot.
    backend_->run_tasks([&] { return slot->has_value(); });
    return std::move(**slot);
}

HeadlessApp::PendingReply HeadlessApp::deliver(const std::string& command,
                                               const std::string& args_json, bool bytes_payload,
                                               const std::string& window_label) {
    // Written only by main-thread tasks, read on the main thread.
    PendingReply pending;
    pending.slot_ = std::make_shared<std::optional<ReplyOutcome>>();
    auto backend = backend_;
    Reply reply(std::make_shared<HeadlessReplySink>(backend_, pending.slot_,
                                                    [backend] { backend->notify(); }));
    // args_json is wrapped in a SecureString; bytes_payload tells the runner the text is a JSON
    // array of bytes rather than arguments.
    runner_->invoke(command, SecureString(args_json), bytes_payload, window_label,
                    std::move(reply));
    return pending;
}

void HeadlessApp::load_page(const std::string& url, const std::string& window_label) {
    // Both stages are reported back to back with the same URL, as if the page loaded at once.
    runner_->page_load({window_label, PageLoadStage::Started, url});
    runner_->page_load({window_label, PageLoadStage::Finished, url});
}

void HeadlessApp::window_event(WindowEventKind kind, const std::string& window_label) {
    runner_->window_event({window_label, kind});
}

void HeadlessApp::close_window(const std::string& window_label) {
    // Hooks see the close request before the destruction.
    window_event(WindowEventKind::CloseRequested, window_label);
    window_event(WindowEventKind::Destroyed, window_label);
}

void HeadlessApp::run_main_tasks() {
    backend_->run_tasks();
}

void HeadlessApp::set_download_folder(std::filesystem::path folder) {
    download_folder_ = std::move(folder);
}

Expected<std::filesystem::path, std::string> HeadlessApp::download(std::string_view download_uri,
                                                                   std::string_view page_uri,
                                                                   std::string_view suggested_name,
                                                                   std::string_view bytes) {
    // A refusal emits no event, unlike a failed write below.
    if (!download_allowed(download_uri, page_uri))
        return unexpected(std::string("not a file of the application's page"));
    if (!download_folder_) return unexpected(std::string("no download folder"));
    const std::string name = clean_download_name(suggested_name);
    std::filesystem::path target = *download_folder_ / name;
    // The bytes go straight to folder/cleaned-name, with no staging folder and no dialog.
    auto written = write_private_file(target, bytes);
    if (!written) {
        (void)backend_->emit(kDownloadFailedEvent, download_failed_payload(name));
        return unexpected(written.error());
    }
    (void)backend_->emit(kDownloadSavedEvent, download_saved_payload(name, target.string()));
    return target;
}

void HeadlessApp::on_emit(std::function<void(const Emitted&)> observer) {
    backend_->set_observer(std::move(observer));
}

void HeadlessApp::on_exit(std::function<void(int)> observer) {
    backend_->set_exit_observer(std::move(observer));
}

Expected<void, std::string> HeadlessApp::secret_copy_allowed() {
    return runner_->secret_copy_allowed();
}

void HeadlessApp::note_display_input(const DisplayInput& input) {
    // Feeds the copy gate's input record, which copy_secret then consults.
    backend_->copy_gate().record().note_display_input(input);
}

void HeadlessApp::note_page_click() {
    backend_->copy_gate().record().note_page_click();
}

Expected<void, std::string> HeadlessApp::copy_secret() {
    // The gate decides from the recorded input and, through the callback, from the hooks'
    // secret_copy_allowed.
    return backend_->copy_gate().allow_copy([this] { return runner_->secret_copy_allowed(); });
}

void HeadlessApp::on_copied_secret_clear(std::function<void()> observer) {
    backend_->set_secret_clear_observer(std::move(observer));
}

int HeadlessApp::copied_secret_clears() const {
    return backend_->secret_clears();
}

void HeadlessApp::on_user_input_forget(std::function<void()> observer) {
    backend_->set_input_forget_observer(std::move(observer));
}

int HeadlessApp::user_input_forgets() const {
    return backend_->input_forgets();
}

std::vector<HeadlessApp::Emitted> HeadlessApp::emitted() const {
    return backend_->emitted();
}
std::vector<HeadlessApp::Zoom> HeadlessApp::zooms() const {
    return backend_->zooms();
}
std::optional<int> HeadlessApp::exit_code() const {
    return backend_->exit_code();
}
bool HeadlessApp::restart_requested() const {
    return backend_->restart_requested();
}

}  // namespace ombrevale::webview
