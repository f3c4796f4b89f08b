// UPDATE_INSTALL_IN_PROGRESS and its guard: at most one installation of an
// update runs at a time in the process. The flag is set by one atomic
// exchange, so of two installations started together exactly one proceeds;
// the guard the winner holds clears it on every way out, including when the
// task holding it is dropped unfinished.
#pragma once

#include <atomic>
#include <optional>

namespace ombrevale::shell::update {

class UpdateInstallGuard;

// The process's one flag. The shell keeps one instance for the whole process
// (as managed state) and hands it to the install command; tests make their
// own. Neither copied nor moved, so guards can point at it.
class UpdateInstallFlag {
  public:
    UpdateInstallFlag() = default;
    UpdateInstallFlag(const UpdateInstallFlag&) = delete;
    UpdateInstallFlag& operator=(const UpdateInstallFlag&) = delete;

    // Sets the flag with one atomic exchange. When it was clear, returns the
    // guard that now owns it; when it was already set, returns nullopt and
    // leaves it set (it belongs to the installation that is running).
    [[nodiscard]] std::optional<UpdateInstallGuard> try_begin();

    // Whether an installation holds the flag now (a snapshot).
    [[nodiscard]] bool in_progress() const { return set_.load(std::memory_order_acquire); }

  private:
    friend class UpdateInstallGuard;
    std::atomic<bool> set_{false};
};

// Held by a running installation from the moment it set the flag; clears it
// when destroyed. Move-only: a moved-from guard clears nothing.
class [[nodiscard]] UpdateInstallGuard {
  public:
    UpdateInstallGuard(UpdateInstallGuard&& other) noexcept : flag_(other.flag_) {
        other.flag_ = nullptr;
    }
    UpdateInstallGuard& operator=(UpdateInstallGuard&& other) noexcept;
    UpdateInstallGuard(const UpdateInstallGuard&) = delete;
    UpdateInstallGuard& operator=(const UpdateInstallGuard&) = delete;
    ~UpdateInstallGuard() { release(); }

    // Clears the flag now (once); the destructor then does nothing.
    void release();

  private:
    friend class UpdateInstallFlag;
    explicit UpdateInstallGuard(UpdateInstallFlag& flag) : flag_(&flag) {}
    UpdateInstallFlag* flag_;
};

}  // namespace ombrevale::shell::update
