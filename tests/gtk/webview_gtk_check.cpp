// Runs the GTK backend for real (under xvfb-run) on a fixture page that
// exercises it from the page side, and checks the window from the native
// side. Prints one line per check; exits 0 only when every check passed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "primitives/json/reader.h"
#include "webview/gtk/gtk_app.h"

// Last: Xlib's headers define macros with common names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using namespace ombrevale;
using namespace ombrevale::webview;

namespace {

std::string read_file(const char* name) {
    std::ifstream in(std::string(OMBREVALE_GTK_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string kIndex =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>fixture</title>"
    "<script type=\"module\" crossorigin src=\"./fixture.js\"></script></head>"
    "<body><h1>fixture</h1></body></html>";
const std::string kRobots = "User-agent: *\nAllow: /\n";
const std::string kFixtureJs = read_file("fixture.js");
const std::string kFrameJs = read_file("frame.js");
const Asset kAssets[] = {
    {"/fixture.js", kFixtureJs},
    {"/frame.js", kFrameJs},
    {"/index.html", kIndex},
    {"/robots.txt", kRobots},
};

// The application's policy, with "app:" added to the script sources so that
// the sandboxed frame (an opaque origin, which 'self' does not match) can
// run its probe.
const char* kPolicy =
    "default-src 'self'; script-src 'self' app:; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'self' https://127.0.0.1:18443; "
    "object-src 'none'; base-uri 'self'; frame-ancestors 'none'; form-action 'self'";

// Page-side expectations: every report the fixture sends.
constexpr int kExpectedReports = 36;

struct Results {
    std::mutex mutex;
    int failures = 0;
    int reports = 0;
    std::vector<WindowEventKind> window_events;
    int page_loads = 0;
    bool setup_done = false;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::optional<AppHandle> app;

    void check(bool ok, const std::string& name, const std::string& detail = {}) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!ok) ++failures;
        std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.empty() ? "" : ": ",
                    detail.c_str());
        std::fflush(stdout);
    }
};

Results results;

// What the backend reported: each context menu's items, each saved download.
std::vector<std::string> menus_seen;
std::vector<std::string> downloads_saved;
std::string download_folder;

// The page's right-click points still to click, with what each must show,
// and the page's reply, answered when all are done.
struct MenuProbe {
    std::vector<std::pair<int, int>> points;
    std::size_t next = 0;
    std::optional<Reply> reply;
};
MenuProbe menu_probe;
// The limit of a wait for something a check then reads: a hang guard, many
// times what it takes on a quiet machine.
constexpr gint64 kHangLimitMicroseconds = gint64{60} * G_USEC_PER_SEC;
const char* const kMenuExpected[] = {"", "", "", "cut,copy,paste,select-all"};
const char* const kMenuTarget[] = {"plain text", "a link", "an image", "a text field"};

// A right button press and release at (x, y) of the view, as the user's
// would arrive.
void right_click(int x, int y) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(results.view));
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    int root_x = 0, root_y = 0;
    gdk_window_get_root_coords(window, x, y, &root_x, &root_y);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = root_x;
        event->button.y_root = root_y;
        event->button.button = 3;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// The user's primary click at (x, y) of the view, as the display server
// makes it (XTest), and done there when this returns: the program's own
// queue has it, but the program sees it only once the main loop runs again.
void display_click(int x, int y) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(results.view));
    int root_x = 0, root_y = 0;
    gdk_window_get_root_coords(window, x, y, &root_x, &root_y);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        results.check(false, "the display opens for a click");
        return;
    }
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

// Waits, up to a hang guard, until the display server's clock has moved on
// from its reading now, so that what it stamps next is later than every
// stamp taken so far.
void let_display_clock_move() {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(results.window));
    const guint32 start = gdk_x11_get_server_time(window);
    const gint64 deadline = g_get_monotonic_time() + kHangLimitMicroseconds;
    while (gdk_x11_get_server_time(window) == start && g_get_monotonic_time() < deadline)
        g_usleep(1000);
}

// The menus a right-click left open.
std::vector<GtkMenu*> open_menus() {
    std::vector<GtkMenu*> menus;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at != nullptr; at = at->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data));
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(GTK_WIDGET(at->data)))
            menus.push_back(GTK_MENU(child));
    }
    g_list_free(windows);
    return menus;
}

// Closes them, as the Escape key would.
void close_open_menus() {
    for (GtkMenu* menu : open_menus()) gtk_menu_popdown(menu);
}

void click_next_menu() {
    close_open_menus();
    if (menu_probe.next >= menu_probe.points.size()) {
        if (menu_probe.reply) menu_probe.reply->resolve(SecureString("null"));
        menu_probe.reply.reset();
        return;
    }
    const std::size_t index = menu_probe.next;
    const std::size_t seen_before = menus_seen.size();
    right_click(menu_probe.points[index].first, menu_probe.points[index].second);
    struct Wait {
        std::size_t index;
        std::size_t seen_before;
        gint64 deadline;
    };
    // Every right-click reaches the hook, an empty item list where no menu
    // is shown: wait for it, up to a hang guard.
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* wait = static_cast<Wait*>(data);
            const bool seen = menus_seen.size() > wait->seen_before;
            // A menu that is shown is closed once it is up, not before.
            const bool settled =
                seen && (kMenuExpected[wait->index][0] == '\0' || !open_menus().empty());
            if (!settled && g_get_monotonic_time() < wait->deadline) return G_SOURCE_CONTINUE;
            const std::unique_ptr<Wait> done(wait);
            const std::string items = seen ? menus_seen.back() : "(no menu request)";
            results.check(seen && items == kMenuExpected[done->index],
                          std::string("the context menu on ") + kMenuTarget[done->index] +
                              (kMenuExpected[done->index][0] ? " offers the editing items only"
                                                             : " is not shown"),
                          "\"" + items + "\"");
            menu_probe.next = done->index + 1;
            click_next_menu();
            return G_SOURCE_REMOVE;
        },
        new Wait{index, seen_before, g_get_monotonic_time() + kHangLimitMicroseconds});
}

// The name native makes a folder of before the page saves a file under it.
constexpr char kTakenName[] = "taken.json";

void check_downloads() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(download_folder))
        if (entry.path().filename() != kTakenName) files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().string().size() > b.filename().string().size();
    });
    std::string names;
    for (const auto& file : files) names += file.filename().string() + " ";
    results.check(files.size() == 2 && downloads_saved.size() == 2,
                  "only the page's own blobs are downloaded", names);
    if (files.size() != 2) return;
    results.check(files[0].filename().string() == std::string(250, 'l') + ".json",
                  "a name over 255 bytes is shortened to 255, its extension kept",
                  std::to_string(files[0].filename().string().size()) + " bytes");
    const std::string name = files[1].filename().string();
    results.check(name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                      name[0] != '.',
                  "the suggested name is cleaned of separators and leading dots", name);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        results.check(content.str() == "backup \u2713 text",
                      "the download's content is saved whole", content.str());
        const auto mode = std::filesystem::status(file).permissions();
        results.check(
            mode == (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write),
            "the download is written with mode 0600");
    }
}

std::string member(const json::Value& object, const char* key) {
    const json::Value* value = object.find(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

bool handle(InvokeRequest& request) {
    const std::string& command = request.command;
    if (command == "report") {
        auto args = json::parse(request.args_json.view());
        if (!args || !args->is_object()) return false;
        const json::Value* ok = args->find("ok");
        {
            std::lock_guard<std::mutex> lock(results.mutex);
            ++results.reports;
        }
        results.check(ok && ok->is_bool() && ok->as_bool(), member(*args, "name"),
                      member(*args, "detail"));
        request.reply.resolve(SecureString("null"));
    } else if (command == "echo") {
        request.reply.resolve(SecureString(request.args_json.view()));
    } else if (command == "echo_bytes") {
        SecureString answer(request.bytes_payload ? "{\"bytes\":true,\"args\":"
                                                  : "{\"bytes\":false,\"args\":");
        answer.append(request.args_json.view());
        answer.append("}");
        request.reply.resolve(std::move(answer));
    } else if (command == "echo_later") {
        std::thread([reply = std::move(request.reply),
                     args = std::string(request.args_json.view())]() mutable {
            reply.resolve(SecureString(args));
        }).detach();
    } else if (command == "fail") {
        request.reply.reject("it failed");
    } else if (command == "drop") {
        // The reply goes unanswered here, when the request is released.
    } else if (command == "drop_later") {
        std::thread([reply = std::move(request.reply)]() mutable {
            webview::Reply dropped = std::move(reply);
        }).detach();
    } else if (command == "emit_from_thread") {
        AppHandle app = request.app;
        std::thread([app] {
            (void)app.runtime().emit("native-security-change", "\"IDLE_LOCKED\"");
        }).join();
        request.reply.resolve(SecureString("null"));
    } else if (command == "frame_probe") {
        results.check(false, "a frame of another origin invoked a command");
        request.reply.resolve(SecureString("null"));
    } else if (command == "context_menus") {
        auto args = json::parse(request.args_json.view());
        const json::Value* points = args && args->is_object() ? args->find("points") : nullptr;
        if (!points || !points->is_array() || points->elements().size() != 4) return false;
        menu_probe = MenuProbe{};
        for (const json::Value& point : points->elements())
            menu_probe.points.emplace_back(static_cast<int>(point.elements()[0].as_double()),
                                           static_cast<int>(point.elements()[1].as_double()));
        menu_probe.reply.emplace(std::move(request.reply));
        click_next_menu();
    } else if (command == "downloads_done") {
        check_downloads();
        request.reply.resolve(SecureString("null"));
    } else if (command == "click_while_opening" || command == "click_after_opening") {
        // A wallet session opens here, on the main thread, as an unlock
        // command's does, and the user clicks meanwhile or just after it.
        const bool meanwhile = command == "click_while_opening";
        if (meanwhile) display_click(20, 20);
        request.app.runtime().forget_user_input();
        if (!meanwhile) {
            let_display_clock_move();
            display_click(20, 20);
        }
        request.reply.resolve(SecureString("null"));
    } else if (command == "zoom") {
        results.check(request.app.runtime().set_zoom("main", 1.25), "zoom accepted");
        results.check(!request.app.runtime().set_zoom("other", 1.25),
                      "zoom of an unknown window refused");
        request.reply.resolve(SecureString("null"));
    } else if (command == "navigate_away_next") {
        request.reply.resolve(SecureString("null"));
        g_timeout_add(
            1500,
            [](gpointer) -> gboolean {
                const char* uri = webkit_web_view_get_uri(results.view);
                results.check(uri && std::string(uri).rfind("app://localhost/", 0) == 0,
                              "a navigation to a foreign origin is denied", uri ? uri : "");
                results.check(webkit_web_view_get_zoom_level(results.view) == 1.25, "zoom applied");
                int w = 0, h = 0;
                gtk_window_get_size(results.window, &w, &h);
                results.check(w == 1440 && h == 960, "the window opens at 1440x960",
                              std::to_string(w) + "x" + std::to_string(h));
                gtk_window_resize(results.window, 600, 400);
                // The size is read once the resize has been answered (it
                // changes), up to a hang guard.
                static gint64 resize_deadline = 0;
                resize_deadline = g_get_monotonic_time() + kHangLimitMicroseconds;
                g_timeout_add(
                    50,
                    [](gpointer) -> gboolean {
                        int w = 0, h = 0;
                        gtk_window_get_size(results.window, &w, &h);
                        if (w == 1440 && h == 960 && g_get_monotonic_time() < resize_deadline)
                            return G_SOURCE_CONTINUE;
                        results.check(w == 1100 && h == 720,
                                      "the window cannot shrink below 1100x720",
                                      std::to_string(w) + "x" + std::to_string(h));
                        // The first run restarts the program once; the
                        // second closes the window.
                        if (std::getenv("FIXTURE_FIRST_RUN_FAILURES") == nullptr) {
                            std::string failures = std::to_string(results.failures);
                            setenv("FIXTURE_FIRST_RUN_FAILURES", failures.c_str(), 1);
                            results.app->runtime().restart();
                        } else {
                            gtk_window_close(results.window);
                        }
                        return G_SOURCE_REMOVE;
                    },
                    nullptr);
                return G_SOURCE_REMOVE;
            },
            nullptr);
    } else {
        return false;
    }
    return true;
}

void finish() {
    results.check(results.reports == kExpectedReports, "every page check reported",
                  std::to_string(results.reports) + " of " + std::to_string(kExpectedReports));
    results.check(results.page_loads >= 2, "page loads reach the hook");
    bool close_then_destroy = results.window_events.size() >= 2 &&
                              std::count(results.window_events.begin(), results.window_events.end(),
                                         WindowEventKind::CloseRequested) == 1 &&
                              results.window_events.back() == WindowEventKind::Destroyed;
    results.check(close_then_destroy, "close request, then destruction");
    std::printf("%d failure(s)\n", results.failures);
    std::fflush(stdout);
    std::_Exit(results.failures == 0 ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* first = std::getenv("FIXTURE_FIRST_RUN_FAILURES")) {
        results.failures = std::atoi(first);
        results.check(argc == 2 && std::string(argv[1]) == "--marker",
                      "a restart runs the program again with its arguments");
    }
    Context context;
    context.config.product_name = "Fixture";
    context.config.version = "9.8.7";
    context.config.identifier = "test.fixture";
    context.config.window = {"main", "Fixture", "index.html", 1440, 960, 1100, 720};
    context.config.content_security_policy = kPolicy;
    context.assets = AssetTable(kAssets);

    Builder builder;
    builder
        .setup([](const AppHandle& app) -> Expected<void, std::string> {
            results.setup_done = true;
            results.app = app;
            return {};
        })
        .on_page_load([](const AppHandle&, const PageLoad&) {
            results.check(results.setup_done, "set-up ran before the page loads");
            ++results.page_loads;
        })
        .on_window_event([](const AppHandle&, const WindowEvent& event) {
            if (event.kind != WindowEventKind::CloseRequested &&
                event.kind != WindowEventKind::Destroyed)
                return;
            results.window_events.push_back(event.kind);
            if (event.kind == WindowEventKind::Destroyed) finish();
        })
        .invoke_handler(handle)
        .secret_copy_check([](const AppHandle&) -> Expected<void, std::string> { return {}; });

    GtkOptions options;
    options.ephemeral = true;
    char* folder = g_dir_make_tmp("webview-check-downloads-XXXXXX", nullptr);
    download_folder = folder ? folder : "";
    g_free(folder);
    options.download_folder = download_folder;
    std::filesystem::create_directory(std::filesystem::path(download_folder) / kTakenName);
    options.on_download_saved = [](const std::string& path) { downloads_saved.push_back(path); };
    options.on_context_menu = [](const std::string& items) { menus_seen.push_back(items); };
    options.on_window_created = [](void* window, void* view) {
        results.window = GTK_WINDOW(window);
        results.view = WEBKIT_WEB_VIEW(view);
        // A hang guard: a run takes about 10 s on a quiet machine.
        g_timeout_add_seconds(
            300,
            [](gpointer) -> gboolean {
                results.check(false, "the fixture finished in time");
                finish();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    };
    std::string error = run_gtk(std::move(builder), std::move(context), std::move(options));
    std::fprintf(stderr, "cannot start: %s\n", error.c_str());
    return 2;
}
