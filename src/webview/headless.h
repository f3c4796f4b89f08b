// A backend without a display, for tests: the thread that makes it plays the
// main thread. Tests drive what the window would report (invokes, page
// loads, close and destroy, the user's input and the page's copies) and
// read what the application did (replies, emitted events with the thread
// that emitted them, zoom calls, the exit code).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "webview/builder.h"
#include "webview/user_input.h"

namespace ombrevale::webview {

class HeadlessApp {
  public:
    struct Emitted {
        std::string name;
        std::string payload_json;
        std::thread::id thread;
    };
    struct Zoom {
        std::string window_label;
        double factor;
    };

    // The window of context.config is the one window; nothing runs yet.
    // `input_clock` is the clock the user's input is timed on.
    HeadlessApp(
        Builder builder, Context context, PathEnvironment env,
        UserInputRecord::Now input_clock = [] { return std::chrono::steady_clock::now(); });
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    // What the real loop does when it is ready: the plug-ins, then the
    // set-up hook. The first error.
    [[nodiscard]] Expected<void, std::string> start();

    // A reply the page waits for.
    class PendingReply {
      private:
        friend class HeadlessApp;
        std::shared_ptr<std::optional<ReplyOutcome>> slot_;
    };

    // The page of window_label invokes command with args_json; runs the
    // main thread's tasks until the reply is delivered and answers it.
    [[nodiscard]] ReplyOutcome invoke(const std::string& command, const std::string& args_json,
                                      const std::string& window_label = "main");
    // The same with raw bytes in place of the argument object.
    [[nodiscard]] ReplyOutcome invoke_bytes(const std::string& command,
                                            const std::string& bytes_json_array,
                                            const std::string& window_label = "main");
    // The page of window_label invokes command with args_json without
    // waiting for the reply, as the page may send its next message at
    // once: the handler runs now (a synchronous command's body with it),
    // and none of the main thread's tasks does.
    [[nodiscard]] PendingReply send(const std::string& command, const std::string& args_json,
                                    const std::string& window_label = "main");
    // Runs the main thread's tasks until `pending` is delivered; its answer.
    [[nodiscard]] ReplyOutcome await_reply(const PendingReply& pending);

    // A page load of url in window_label: Started, then Finished.
    void load_page(const std::string& url, const std::string& window_label = "main");
    // One window event, delivered to the window hook.
    void window_event(WindowEventKind kind, const std::string& window_label = "main");
    // The user closes the window: CloseRequested, then Destroyed.
    void close_window(const std::string& window_label = "main");

    // Runs the tasks other threads queued for the main thread.
    void run_main_tasks();

    // The folder accepted downloads are written into (the test option the
    // GTK backend's test build has too); without one every download is
    // refused.
    void set_download_folder(std::filesystem::path folder);
    // The page at page_uri saves download_uri, whose content is bytes, under
    // the suggested name, by the GTK backend's rules (downloads.h): the
    // path written (mode 0600, the name cleaned), or the refusal's text. A
    // saved file is also reported to the page, as kDownloadSavedEvent, and
    // a download the page may make that cannot be written as
    // kDownloadFailedEvent.
    [[nodiscard]] Expected<std::filesystem::path, std::string> download(
        std::string_view download_uri, std::string_view page_uri, std::string_view suggested_name,
        std::string_view bytes);

    // Called on the emitting thread, inside emit, before it returns.
    void on_emit(std::function<void(const Emitted&)> observer);
    // Called on the calling thread, inside exit, after the code is recorded
    // (a program that means to end there ends the process in it).
    void on_exit(std::function<void(int)> observer);
    // What the application's secret-copy hook answers, as the real backend
    // asks it when the page copies a secret right after the user's input.
    [[nodiscard]] Expected<void, std::string> secret_copy_allowed();
    // The window's view receives `input`, which the real backend notes
    // (user_input.h).
    void note_display_input(const DisplayInput& input);
    // The bridge reports a click with the engine's mark of a real one.
    void note_page_click();
    // The page asks to copy a secret: answered as the real backend answers
    // it (secret_copy_gate.h, with the application's secret-copy hook), with
    // no clipboard behind it.
    [[nodiscard]] Expected<void, std::string> copy_secret();
    // Called on the calling thread, inside Runtime::clear_copied_secret,
    // after it is counted.
    void on_copied_secret_clear(std::function<void()> observer);
    // How many times the application asked for a copied secret's clearing.
    [[nodiscard]] int copied_secret_clears() const;
    // Called on the calling thread, inside Runtime::forget_user_input,
    // after it is counted and before the input is forgotten (or owed).
    void on_user_input_forget(std::function<void()> observer);
    // How many times the application asked for the user's input to be
    // forgotten.
    [[nodiscard]] int user_input_forgets() const;

    [[nodiscard]] std::vector<Emitted> emitted() const;
    [[nodiscard]] std::vector<Zoom> zooms() const;
    [[nodiscard]] std::optional<int> exit_code() const;
    [[nodiscard]] bool restart_requested() const;

    [[nodiscard]] const AppHandle& app() const { return runner_->app(); }

  private:
    PendingReply deliver(const std::string& command, const std::string& args_json,
                         bool bytes_payload, const std::string& window_label);
    class Backend;
    std::shared_ptr<Backend> backend_;
    std::unique_ptr<HookRunner> runner_;
    std::string window_label_;
    std::optional<std::filesystem::path> download_folder_;
};

}  // namespace ombrevale::webview
