#include "webview/gtk/gtk_app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "primitives/json/writer.h"
#include "primitives/secure_memory.h"
#include "webview/bridge_request.h"
#include "webview/downloads.h"
#include "webview/gtk/display_input.h"
#include "webview/gtk/network_sink.h"
#include "webview/gtk/page_menu_downloads.h"
#include "webview/gtk/page_scripts.h"
#include "webview/gtk/secret_clipboard.h"
#include "webview/secret_copy_gate.h"
#include "webview/session_bus.h"
#include "webview/web_policy.h"

namespace ombrevale::webview {

namespace {

using gtk_detail::kBridgeHandler;
using gtk_detail::kBridgeWorld;

// Every callback from GTK runs through here: an exception that escaped into
// C code would end the process.
template <class F>
void guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "webview: %s failed: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "webview: %s failed\n", where);
    }
}

[[noreturn]] void end_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

// Runs this program again, with the arguments it was started with, in place
// of this process; ends with 101 when that cannot be done.
[[noreturn]] void restart_process() {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<char*> argv;
    for (std::size_t at = 0; at < all.size(); at += std::strlen(&all[at]) + 1)
        argv.push_back(&all[at]);
    argv.push_back(nullptr);
    std::fflush(nullptr);
    if (argv.size() > 1) execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "webview: restart failed\n");
    end_process(101);
}

std::string json_quoted(std::string_view text) {
    std::string out;
    json::Writer(out).string(text);
    return out;
}

class GtkRuntime;
struct State;

}  // namespace

void tear_down_for_restart(State* state);

namespace {

// Everything the callbacks need; lives until the process ends.
struct State {
    std::unique_ptr<HookRunner> runner;
    std::shared_ptr<GtkRuntime> runtime;
    AssetTable assets;
    std::string policy;
    std::string version;
    std::string window_label;
    std::string start_uri;  // the window's start page
    // When the start page was last loaded after the web process ended, and
    // how many times in a row that happened within a minute of the last.
    gint64 last_restart = 0;
    unsigned quick_restarts = 0;
    GtkOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    // Where the web view's requests outside the allowed origins end.
    gtk_detail::NetworkSink network_sink;
    // The page the main frame goes back to when something else commits
    // there: the last application page it showed.
    std::string last_app_uri;
    std::atomic<bool> closing{false};
    // A secret the page copied, until its limit, the application's word
    // (Runtime::clear_copied_secret) or the window's close.
    std::unique_ptr<gtk_detail::SecretClipboard> secret_clipboard;
    // The user's input on the view, and the clicks the bridge reports; a
    // copy spends them. Made here on the main thread, which it takes for
    // the one that handles the page's messages.
    SecretCopyGate copy_gate{[] { return std::chrono::steady_clock::now(); },
                             [this] { return gtk_detail::display_time(window); }};
};

class GtkRuntime : public Runtime {
  public:
    explicit GtkRuntime(State* state) : state_(state) {}

    bool post_to_main(std::function<void()> task) override {
        auto* boxed = new std::function<void()>(std::move(task));
        // Always queued, never run in place: g_main_context_invoke would run
        // the task on the calling thread whenever that thread can take the
        // context (before the loop starts, after it ends), or ahead of
        // earlier tasks when called on the main thread.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                auto* fn = static_cast<std::function<void()>*>(data);
                guarded("main-thread task", [&] { (*fn)(); });
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
        return true;
    }

    bool emit(std::string_view name, std::string_view payload_json) override {
        std::string script = gtk_detail::emit_script(name, payload_json);
        State* state = state_;
        return post_to_main([state, script = std::move(script)] {
            if (state->view == nullptr || state->closing) return;
            webkit_web_view_evaluate_javascript(state->view, script.c_str(),
                                                static_cast<gssize>(script.size()), kBridgeWorld,
                                                nullptr, nullptr, nullptr, nullptr);
        });
    }

    bool set_zoom(std::string_view window_label, double factor) override {
        if (window_label != state_->window_label || !(factor >= 0.25 && factor <= 5.0))
            return false;
        State* state = state_;
        return post_to_main([state, factor] {
            if (state->view != nullptr && !state->closing)
                webkit_web_view_set_zoom_level(state->view, factor);
        });
    }

    void clear_copied_secret() override {
        State* state = state_;
        (void)post_to_main([state] {
            if (state->secret_clipboard) state->secret_clipboard->clear();
        });
    }

    void forget_user_input() override {
        // Done here on the main thread; owed from any other until the task
        // runs.
        if (!state_->copy_gate.forget()) return;
        State* state = state_;
        (void)post_to_main([state] { state->copy_gate.catch_up(); });
    }

    void exit(int code) override {
        (void)post_to_main([code] { end_process(code); });
    }

    void restart() override {
        State* state = state_;
        (void)post_to_main([state] {
            tear_down_for_restart(state);
            restart_process();
        });
    }

    // On the main thread, after a reply went to the page.
    void reply_delivered() {
        if (!first_reply_seen_ && state_->options.on_first_reply) {
            first_reply_seen_ = true;
            state_->options.on_first_reply();
        }
    }

  private:
    State* state_;
    bool first_reply_seen_ = false;  // main thread only
};

// Answers one script message on the main thread, exactly once.
// Answers one invoke. Everything the way back to the page needs (the
// main-thread source and its data) is made when the invoke arrives, so that
// releasing the reply unanswered, which happens in destructors, allocates
// nothing and cannot throw: it only marks the answer as the fixed rejection
// and attaches the prepared source (GLib, which aborts rather than throws).
class GtkReplySink : public ReplySink {
  public:
    GtkReplySink(std::shared_ptr<GtkRuntime> runtime, WebKitScriptMessageReply* reply,
                 JSCContext* js)
        : delivery_(new Delivery{std::move(runtime), webkit_script_message_reply_ref(reply),
                                 JSC_CONTEXT(g_object_ref(js)), nullptr, Delivery::Kind::Release}),
          source_(g_idle_source_new()) {
        g_source_set_priority(source_, G_PRIORITY_DEFAULT);
        g_source_set_callback(source_, &Delivery::run, delivery_, &Delivery::destroy);
    }
    // Unanswered and not dropped (a sink released without its reply): the
    // WebKit objects are only let go, on the main thread.
    ~GtkReplySink() override {
        send(Delivery::Kind::Release);
        g_source_unref(source_);
    }
    GtkReplySink(const GtkReplySink&) = delete;
    GtkReplySink& operator=(const GtkReplySink&) = delete;

    void complete(ReplyOutcome outcome) override {
        if (sent_) return;
        // Wiped when the delivery goes, after the page has its answer.
        auto envelope = std::make_unique<SecureString>();
        if (outcome.ok) {
            envelope->append("{\"ok\":true,\"value\":");
            envelope->append(outcome.value.view());
        } else {
            envelope->append("{\"ok\":false,\"error\":");
            json::Writer(*envelope).string(outcome.value.view());
        }
        envelope->append("}");
        envelope->push_back('\0');
        delivery_->envelope = std::move(envelope);
        send(Delivery::Kind::Answer);
    }

    void drop() noexcept override { send(Delivery::Kind::Dropped); }

  private:
    // Owned by the source from construction; deleted on the main thread
    // when the source is destroyed.
    struct Delivery {
        enum class Kind { Answer, Dropped, Release };
        std::shared_ptr<GtkRuntime> runtime;
        WebKitScriptMessageReply* reply;
        JSCContext* js;
        std::unique_ptr<SecureString> envelope;
        Kind kind;

        static gboolean run(gpointer data) {
            auto* self = static_cast<Delivery*>(data);
            if (self->kind == Kind::Release) return G_SOURCE_REMOVE;
            const char* text = self->kind == Kind::Answer
                                   ? self->envelope->data()
                                   : R"({"ok":false,"error":"reply dropped"})";
            JSCValue* value = jsc_value_new_string(self->js, text);
            webkit_script_message_reply_return_value(self->reply, value);
            g_object_unref(value);
            guarded("reply delivery", [&] { self->runtime->reply_delivered(); });
            return G_SOURCE_REMOVE;
        }
        static void destroy(gpointer data) {
            auto* self = static_cast<Delivery*>(data);
            webkit_script_message_reply_unref(self->reply);
            g_object_unref(self->js);
            delete self;
        }
    };

    // Attaches the prepared source once; later calls do nothing.
    void send(Delivery::Kind kind) noexcept {
        if (sent_) return;
        sent_ = true;
        delivery_->kind = kind;
        g_source_attach(source_, g_main_context_default());
    }

    Delivery* delivery_;  // the source's
    GSource* source_;
    bool sent_ = false;
};

void reply_now(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(js, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// The request text the bridge posted, in wiped memory (it may hold
// passwords); its length is read, so a NUL inside it is kept.
SecureString request_text(JSCValue* message) {
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    SecureString text;
    // GLib adds a terminating NUL that is not part of the string.
    if (size > 0 && data[size - 1] == '\0') --size;
    if (size <= kMaxRequestBytes)
        text.append(std::string_view(data, size));
    else
        text.append(std::string_view(data, kMaxRequestBytes + 1));
    // Only this reference exists: the copy WebKit made is wiped as well.
    if (data != nullptr) secure_wipe(const_cast<char*>(data), size);
    g_bytes_unref(bytes);
    return text;
}

// The answer to the page's request to copy `text` as a secret: refused
// unless it spends a click, or Enter or Space, of the user's and the
// application allows it now.
std::string copy_secret(State& state, SecureString text) {
    const auto refused = [](std::string_view why) {
        return "{\"ok\":false,\"error\":" + json_quoted(why) + "}";
    };
    if (auto allowed =
            state.copy_gate.allow_copy([&state] { return state.runner->secret_copy_allowed(); });
        !allowed)
        return refused(allowed.error());
    if (!state.secret_clipboard || !state.secret_clipboard->copy(std::move(text)))
        return refused("the clipboard is unavailable");
    return R"({"ok":true,"value":null})";
}

// A message from the bridge script: the JSON text of one request.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
    auto* state = static_cast<State*>(data);
    JSCContext* js = jsc_value_get_context(message);
    bool answered = false;
    guarded("invoke", [&] {
        const char* uri = state->view ? webkit_web_view_get_uri(state->view) : nullptr;
        // Only the bridge script of a top-level document on the application
        // origin can post here; a page elsewhere is refused all the same.
        if (!jsc_value_is_string(message) || uri == nullptr || !is_app_uri(uri)) {
            answered = true;
            reply_now(reply, js, R"({"ok":false,"error":"invoke refused"})");
            return;
        }
        auto request = read_bridge_request(request_text(message).view());
        if (!request) {
            answered = true;
            reply_now(reply, js, "{\"ok\":false,\"error\":" + json_quoted(request.error()) + "}");
            return;
        }
        const std::string& kind = request->kind;
        if (kind == "invoke") {
            Reply answer(std::make_shared<GtkReplySink>(state->runtime, reply, js));
            answered = true;  // from here the reply answers, even when dropped
            state->runner->invoke(std::move(request->command), std::move(request->args_json),
                                  request->bytes_payload, state->window_label, std::move(answer));
        } else if (kind == "app_version") {
            std::string envelope = "{\"ok\":true,\"value\":" + json_quoted(state->version) + "}";
            answered = true;
            reply_now(reply, js, envelope);
        } else if (kind == "page_click") {
            state->copy_gate.record().note_page_click();
            answered = true;
            reply_now(reply, js, R"({"ok":true,"value":null})");
        } else if (kind == "copy_secret") {
            answered = true;
            reply_now(reply, js, copy_secret(*state, std::move(request->text)));
        } else if (kind == "close_window") {
            answered = true;
            reply_now(reply, js, R"({"ok":true,"value":null})");
            if (state->window != nullptr) gtk_window_close(GTK_WINDOW(state->window));
        } else {
            answered = true;
            reply_now(reply, js, R"({"ok":false,"error":"unknown request"})");
        }
    });
    // The page waits for an answer to every message.
    if (!answered) reply_now(reply, js, R"({"ok":false,"error":"invoke failed"})");
    return TRUE;
}

void finish_with_asset(WebKitURISchemeRequest* request, const Asset& asset, const State& state) {
    GInputStream* stream = g_memory_input_stream_new_from_data(
        asset.bytes.data(), static_cast<gssize>(asset.bytes.size()), nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.bytes.size()));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // set_http_headers replaces the whole map, so Content-Type goes in it
    // too; without it nosniff makes WebKit refuse the scripts silently.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    std::string type(mime_type_for(asset.path));
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", state.policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // Module scripts are fetched in CORS mode, even from their own origin.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                                std::string(kAppOrigin).c_str());
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    // The page's type comes from here, not from the header map: without it
    // WebKit guesses from the address, and a route path such as "/" or
    // "/settings", answered with the start page, has no extension to guess
    // from, so the navigation never shows it.
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* state = static_cast<State*>(data);
    bool finished = false;
    guarded("asset request", [&] {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* path = webkit_uri_scheme_request_get_path(request);
        const Asset* asset =
            (uri != nullptr && is_app_uri(uri) && path != nullptr)
                ? state->assets.resolve(*path == '\0' ? std::string_view("/") : path)
                : nullptr;
        if (asset == nullptr) return;
        finished = true;
        finish_with_asset(request, *asset, *state);
    });
    // Unknown addresses, and any failure before the answer, end the request.
    if (!finished) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

// Opens an https address in the user's browser: the URI is one argument
// of the desktop's default handler, never a shell command.
void open_externally(const char* uri) {
    if (uri == nullptr || std::strncmp(uri, "https://", 8) != 0) return;
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_clear_error(&error);
}

// A frame's document, once its response is in: a subframe may not hold the
// application (no frames of its own origin, whatever the page's policy
// says). The main frame's navigations were decided before they started.
bool response_allowed(WebKitResponsePolicyDecision* response) {
    if (webkit_response_policy_decision_is_main_frame_main_resource(response)) return true;
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    return uri != nullptr && subframe_may_show(uri);
}

// The page stays on the application origin (decide_navigation): every
// navigation elsewhere and every new window is denied; a link the user
// activated to an https address opens in the browser instead.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    gboolean handled = FALSE;
    guarded("navigation policy", [&] {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            if (response_allowed(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return;
            webkit_policy_decision_ignore(decision);
            handled = TRUE;
            return;
        }
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        NavigationRequest request;
        request.uri = uri != nullptr ? uri : "";
        request.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        // A file the page made itself (a blob of its own) is saved, never
        // shown: the download handler takes it from here.
        if (!request.new_window && gtk_detail::download_instead(decision, uri, view)) {
            handled = TRUE;
            return;
        }
        request.link_clicked = webkit_navigation_action_get_navigation_type(action) ==
                               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        request.user_gesture = webkit_navigation_action_is_user_gesture(action);
        request.mouse_button = webkit_navigation_action_get_mouse_button(action);
        const NavigationVerdict verdict = decide_navigation(request);
        if (verdict == NavigationVerdict::kAllow) return;
        if (verdict == NavigationVerdict::kOpenExternally) open_externally(uri);
        webkit_policy_decision_ignore(decision);
        handled = TRUE;
    });
    return handled;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// WebKit does not say which frame a navigation is for, so a frame
// placeholder (about:blank, about:srcdoc) is let through and the main frame
// is checked when a document commits there: anything but the application
// is replaced at once by the application page it left.
void keep_main_frame_on_app(State& state, WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && main_frame_may_show(uri)) {
        state.last_app_uri = uri;
        return;
    }
    std::fprintf(stderr, "webview: the main frame left the application; loading it again\n");
    webkit_web_view_stop_loading(view);
    webkit_web_view_load_uri(view, state.last_app_uri.c_str());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<State*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        guarded("page commit", [&] { keep_main_frame_on_app(*state, view); });
        return;
    }
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    guarded("page load", [&] {
        const char* uri = webkit_web_view_get_uri(view);
        state->runner->page_load(
            {state->window_label,
             event == WEBKIT_LOAD_STARTED ? PageLoadStage::Started : PageLoadStage::Finished,
             uri ? uri : ""});
    });
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        default:
            return "was ended";
    }
}

void load_start_page(State* state) {
    if (state->closing || state->view == nullptr) return;
    state->last_restart = g_get_monotonic_time();
    webkit_web_view_load_uri(state->view, state->start_uri.c_str());
}

// The page's process is gone and the window would keep its last frame for
// good: the window hook hears of it (the shell locks the wallet), one line
// says so, and the start page is loaded again in a new process. A process
// that ends again within a minute of its start waits two seconds more each
// time (at most 30), so a page that ends it on every load cannot keep the
// machine busy.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* state = static_cast<State*>(data);
    if (state->closing) return;
    std::fprintf(stderr, "webview: the web process %s; loading the application page again\n",
                 termination_text(reason));
    std::fflush(stderr);
    guarded("window event", [&] {
        state->runner->window_event({state->window_label, WindowEventKind::WebProcessTerminated});
    });
    const bool soon = state->last_restart != 0 &&
                      g_get_monotonic_time() - state->last_restart < 60 * G_USEC_PER_SEC;
    state->quick_restarts = soon ? state->quick_restarts + 1 : 0;
    const guint delay = std::min(2u * state->quick_restarts, 30u);
    if (delay == 0) {
        load_start_page(state);
        return;
    }
    g_timeout_add_seconds(
        delay,
        [](gpointer data) -> gboolean {
            load_start_page(static_cast<State*>(data));
            return G_SOURCE_REMOVE;
        },
        state);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<State*>(data);
    guarded("window event", [&] {
        if (state->secret_clipboard) state->secret_clipboard->clear();
        state->runner->window_event({state->window_label, WindowEventKind::CloseRequested});
    });
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* state = static_cast<State*>(data);
    state->closing = true;
    // Tasks still queued must not reach the widgets being finalised.
    state->view = nullptr;
    state->window = nullptr;
    guarded("window event", [&] {
        if (state->secret_clipboard) state->secret_clipboard->clear();
        state->runner->window_event({state->window_label, WindowEventKind::Destroyed});
    });
    gtk_main_quit();
}

}  // namespace

// Closes the window without the window hooks (the program goes on in the
// new process) and lets WebKit's own processes end and be reaped, so a
// restart leaves none of them behind.
void tear_down_for_restart(State* state) {
    state->closing = true;
    if (state->window != nullptr) {
        g_signal_handlers_disconnect_by_func(state->window, reinterpret_cast<gpointer>(on_destroy),
                                             state);
        GtkWidget* window = state->window;
        state->view = nullptr;
        state->window = nullptr;
        gtk_widget_destroy(window);
    }
    if (state->context != nullptr) g_object_unref(std::exchange(state->context, nullptr));
    const gint64 deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid < 0) break;  // no child left
        if (pid == 0) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(10000);
        }
    }
}

namespace {

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* state = static_cast<State*>(data);
    guarded("window event", [&] {
        state->runner->window_event({state->window_label, WindowEventKind::Resized});
    });
    return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<State*>(data);
    guarded("window event", [&] {
        state->runner->window_event({state->window_label, WindowEventKind::Focused});
    });
    return FALSE;
}

WebKitWebContext* make_context(State& state, const std::string& identifier) {
    WebKitWebsiteDataManager* data = nullptr;
    const PathResolver& paths = state.runner->app().paths();
    auto data_home = state.options.data_home
                         ? Expected<std::filesystem::path, std::string>(*state.options.data_home)
                         : paths.data_home();
    auto cache_home = state.options.cache_home
                          ? Expected<std::filesystem::path, std::string>(*state.options.cache_home)
                          : paths.cache_home();
    // Without per-user folders there is nowhere to keep website data (and
    // the application's set-up fails the same way).
    if (state.options.ephemeral || !data_home || !cache_home) {
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        // Beside the application's own data folder, not inside it: WebKit
        // creates its folders at start, and the application's folder must
        // appear only when the application writes there, with its own modes.
        // Local storage holds the interface's records, so both are private.
        std::string data_dir = (*data_home / (identifier + ".webview")).string();
        std::string cache_dir = (*cache_home / (identifier + ".webview")).string();
        g_mkdir_with_parents(data_dir.c_str(), 0700);
        g_mkdir_with_parents(cache_dir.c_str(), 0700);
        data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                               "base-cache-directory", cache_dir.c_str(), nullptr);
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, &state,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    if (state.options.automation) webkit_web_context_set_automation_allowed(context, TRUE);
    return context;
}

// Lets the pages' HTTPS requests accept each configured certificate for its
// host, on top of the system's trust. An unreadable one is an error, with
// its text: the application must not run without the trust it was built
// with.
std::string trust_certificates(WebKitWebContext* context,
                               const std::vector<TrustedCertificate>& certificates) {
    for (const TrustedCertificate& trusted : certificates) {
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_pem(
            trusted.pem.c_str(), static_cast<gssize>(trusted.pem.size()), &error);
        if (certificate == nullptr) {
            std::string text = "the certificate trusted for " + trusted.host +
                               " cannot be read: " + (error ? error->message : "no certificate");
            g_clear_error(&error);
            return text;
        }
        webkit_web_context_allow_tls_certificate_for_host(context, certificate,
                                                          trusted.host.c_str());
        g_object_unref(certificate);
    }
    return {};
}

// Sends every request of the pages through the program's own proxy, which
// tunnels to the allowed https origins' exact host and port and refuses
// everything else: with a proxy in the way WebKit resolves and connects
// nothing itself (preconnects, DNS prefetches and speculative loads
// included). A plain http origin cannot be tunnelled, so its exact host and
// port bypass the proxy instead (for a host name that bypass also covers
// its subdomains).
std::string route_network(State& state, WebKitWebContext* context,
                          const std::vector<std::string>& origins) {
    std::vector<std::string> tunnelled;
    std::vector<std::string> direct;
    for (const std::string& origin : origins) {
        std::optional<std::string> entry = direct_host_entry(origin);
        if (!entry) return "the network origin " + origin + " is not an origin";
        (origin.starts_with("https://") ? tunnelled : direct).push_back(std::move(*entry));
    }
    if (std::string failed = state.network_sink.start(tunnelled); !failed.empty()) return failed;
    std::vector<const char*> ignore;
    for (const std::string& entry : direct) ignore.push_back(entry.c_str());
    ignore.push_back(nullptr);
    const std::string proxy = state.network_sink.proxy_uri();
    WebKitNetworkProxySettings* settings =
        webkit_network_proxy_settings_new(proxy.c_str(), ignore.data());
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_context_get_website_data_manager(context), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
        settings);
    webkit_network_proxy_settings_free(settings);
    return {};
}

WebKitUserContentManager* make_content_manager(State& state) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    std::string bridge = gtk_detail::bridge_script(kAppOrigin);
    WebKitUserScript* bridge_script = webkit_user_script_new_for_world(
        bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    std::string page(gtk_detail::page_api_script());
    WebKitUserScript* page_script =
        webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, bridge_script);
    webkit_user_content_manager_add_script(manager, page_script);
    webkit_user_script_unref(bridge_script);
    webkit_user_script_unref(page_script);
    g_signal_connect(manager,
                     (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(on_script_message), &state);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                           kBridgeWorld);
    return manager;
}

// Turns off what the embedded interface never uses, so the web process does
// not set it up: media and audio, WebRTC, WebGL and accelerated canvas, the
// page cache, site quirks and smooth scrolling. The indexed database stays
// on: WebKit's "html5 database" setting is IndexedDB, which the interface
// opens to move an older browser-side contact book into the native one.
void leave_out_unused_features(WebKitSettings* settings) {
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_media_capabilities(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
}

WebKitWebView* make_view(State& state, WebKitUserContentManager* manager) {
    WebKitSettings* settings = webkit_settings_new();
    leave_out_unused_features(settings);
    webkit_settings_set_enable_html5_database(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, state.options.developer_tools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(
        settings, state.options.hardware_acceleration ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.context,
                                              "user-content-manager", manager, "settings", settings,
                                              "is-controlled-by-automation",
                                              state.options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &state);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
    gtk_detail::watch_user_input(GTK_WIDGET(view), state.copy_gate.record());
    gtk_detail::replace_context_menu(view, state.options.developer_tools,
                                     state.options.on_context_menu);
    return view;
}

GtkWidget* make_window(State& state, const WindowConfig& config) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), &state);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &state);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &state);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), &state);
    return window;
}

// WebKitWebDriver asks for the view to drive; only test builds allow it.
GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return GTK_WIDGET(static_cast<State*>(data)->view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* state = static_cast<State*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, state->runner->app().config().product_name.c_str());
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), state);
}

// Puts the view in its window and starts the start page's load, which
// starts WebKit's web process: it boots while the set-up hook runs and the
// window is shown. No invoke can reach the application before set-up is
// done: the page's messages are handled only by the main loop, which runs
// after it.
void start_loading(State& state) {
    gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
    if (state.options.on_window_created) state.options.on_window_created(state.window, state.view);
    state.last_app_uri = state.start_uri;
    webkit_web_view_load_uri(state.view, state.start_uri.c_str());
}

// Where no session bus can be reached, later lookups fail at once instead
// of each forking the program in search of `dbus-launch` (see session_bus.h).
void settle_session_bus() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    SessionBusFacts facts;
    facts.address_set = address != nullptr && *address != '\0';
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        gchar* bus = g_build_filename(runtime, "bus", nullptr);
        facts.user_bus_present = g_file_test(bus, G_FILE_TEST_EXISTS);
        g_free(bus);
    }
    gchar* launcher = g_find_program_in_path("dbus-launch");
    facts.launcher_found = launcher != nullptr;
    g_free(launcher);
    if (auto override = session_bus_override(facts))
        g_setenv("DBUS_SESSION_BUS_ADDRESS", std::string(*override).c_str(), TRUE);
}

}  // namespace

std::string run_gtk(Builder builder, Context context, GtkOptions options) {
    // WebKit opens an inspector port in any program whose environment names
    // one; only an automated test build may keep it.
    if (!options.automation) {
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }
    settle_session_bus();
    if (!gtk_init_check(nullptr, nullptr)) return "cannot open display";

    auto* state = new State();  // lives until the process ends
    state->runtime = std::make_shared<GtkRuntime>(state);
    state->assets = context.assets;
    state->policy = context.config.content_security_policy;
    state->version = context.config.version;
    state->window_label = context.config.window.label;
    state->start_uri = start_address(context.config.window.start_page);
    state->options = std::move(options);
    state->secret_clipboard =
        std::make_unique<gtk_detail::SecretClipboard>(state->options.secret_clipboard_limit);
    WindowConfig window_config = context.config.window;
    std::string identifier = context.config.identifier;
    std::vector<TrustedCertificate> trusted = context.config.trusted_certificates;
    std::vector<std::string> network_origins = context.config.network_origins;
    AppHandle app(std::move(context.config), PathEnvironment::from_process(), state->runtime);
    state->runner = std::make_unique<HookRunner>(std::move(builder).take_hooks(), std::move(app));

    auto plugins = state->runner->initialise_plugins();
    if (!plugins) return plugins.error();

    state->context = make_context(*state, identifier);
    if (std::string failed = trust_certificates(state->context, trusted); !failed.empty())
        return failed;
    gtk_detail::handle_downloads(
        state->context,
        {[state] { return state->closing ? nullptr : state->view; },
         [state] { return state->window ? GTK_WINDOW(state->window) : nullptr; },
         state->options.download_folder,
         [state](const std::string& name, const std::string& path) {
             if (state->options.on_download_saved) state->options.on_download_saved(path);
             (void)state->runtime->emit(kDownloadSavedEvent, download_saved_payload(name, path));
         },
         [state](const std::string& name) {
             (void)state->runtime->emit(kDownloadFailedEvent, download_failed_payload(name));
         }});
    if (std::string failed = route_network(*state, state->context, network_origins);
        !failed.empty())
        return failed;
    if (state->options.automation)
        g_signal_connect(state->context, "automation-started", G_CALLBACK(on_automation_started),
                         state);
    WebKitUserContentManager* manager = make_content_manager(*state);
    state->view = make_view(*state, manager);
    g_object_unref(manager);
    state->window = make_window(*state, window_config);

    // The window exists and its page is loading before set-up runs; it is
    // shown once set-up is done.
    start_loading(*state);
    auto setup = state->runner->run_setup();
    if (!setup) {
        std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().c_str());
        end_process(101);
    }
    gtk_widget_show_all(state->window);
    gtk_main();
    end_process(0);
}

}  // namespace ombrevale::webview
