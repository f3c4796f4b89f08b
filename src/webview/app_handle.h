// The application as hooks, commands and threads see it: its configuration,
// its per-user folders, its managed state and the backend's operations that
// may be called from any thread. Cheap to copy; every copy names the same
// application.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "primitives/result.h"
#include "webview/config.h"

namespace ombrevale::webview {

// The backend's operations that any thread may call. Each queues its work
// for the main thread and answers whether it could be queued.
class Runtime {
  public:
    virtual ~Runtime() = default;
    // Runs task on the main thread, after the tasks queued before it.
    [[nodiscard]] virtual bool post_to_main(std::function<void()> task) = 0;
    // Delivers the event with its JSON payload to every page of the
    // application, to the listeners the page registered for name.
    [[nodiscard]] virtual bool emit(std::string_view name, std::string_view payload_json) = 0;
    // Sets the zoom factor of the web view of the window with this label.
    // false for an unknown window or a factor outside 0.25 to 5.
    [[nodiscard]] virtual bool set_zoom(std::string_view window_label, double factor) = 0;
    // Takes a secret the page copied off the clipboard, once the main
    // thread takes the task, and only while the clipboard still holds it
    // (what the user copied since stays). For the application to call
    // wherever the secret must not outlive what happened (a lock, say).
    virtual void clear_copied_secret() = 0;
    // Forgets the user's input the window has noted (webview/user_input.h):
    // for the application to call when a wallet is unlocked, so that only
    // input made after the unlock grants a copy. On the main thread it is
    // done at once, before the page's next message is handled (one already
    // waiting included). On another thread it is owed at once and done
    // when the main thread takes the task; until then a copy that the
    // application's secret-copy hook allows is refused (secret_copy_gate.h
    // says why that covers a hook that waits for the caller).
    virtual void forget_user_input() = 0;
    // Ends the process with code once the main thread takes the task.
    virtual void exit(int code) = 0;
    // Starts the program again with the same arguments and ends this
    // process, once the main thread takes the task.
    virtual void restart() = 0;
};

// The environment the per-user folders follow, read once at start.
struct PathEnvironment {
    std::optional<std::string> home;            // $HOME
    std::optional<std::string> xdg_data_home;   // $XDG_DATA_HOME
    std::optional<std::string> xdg_cache_home;  // $XDG_CACHE_HOME

    // The running process's values (unset variables are nullopt).
    static PathEnvironment from_process();
};

class PathResolver {
  public:
    PathResolver(PathEnvironment env, std::string identifier)
        : env_(std::move(env)), identifier_(std::move(identifier)) {}

    // The per-user data folder: $XDG_DATA_HOME when it is an absolute path,
    // else $HOME/.local/share. Fails when neither gives an absolute path.
    [[nodiscard]] Expected<std::filesystem::path, std::string> data_home() const;
    // The same for caches: $XDG_CACHE_HOME, else $HOME/.cache.
    [[nodiscard]] Expected<std::filesystem::path, std::string> cache_home() const;
    // data_home() joined with the application identifier. Touches no file.
    [[nodiscard]] Expected<std::filesystem::path, std::string> app_data_dir() const;

  private:
    PathEnvironment env_;
    std::string identifier_;
};

// Values the application registers once and looks up by type.
class StateRegistry {
  public:
    // false (and value dropped) when a value of type T is already managed.
    template <class T>
    [[nodiscard]] bool manage(std::shared_ptr<T> value) {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }
    // The managed value of type T, or nullptr when none is registered.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

class AppHandle {
  public:
    AppHandle(AppConfig config, PathEnvironment env, std::shared_ptr<Runtime> runtime);

    [[nodiscard]] const AppConfig& config() const { return shared_->config; }
    [[nodiscard]] const PathResolver& paths() const { return shared_->paths; }
    [[nodiscard]] StateRegistry& states() const { return shared_->states; }
    [[nodiscard]] Runtime& runtime() const { return *shared_->runtime; }

    // Shorthands of states().
    template <class T>
    [[nodiscard]] bool manage(std::shared_ptr<T> value) const {
        return states().manage(std::move(value));
    }
    template <class T>
    [[nodiscard]] std::shared_ptr<T> state() const {
        return states().template get<T>();
    }

  private:
    struct Shared {
        Shared(AppConfig c, PathResolver p, std::shared_ptr<Runtime> r)
            : config(std::move(c)), paths(std::move(p)), runtime(std::move(r)) {}
        AppConfig config;
        PathResolver paths;
        StateRegistry states;
        std::shared_ptr<Runtime> runtime;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace ombrevale::webview
