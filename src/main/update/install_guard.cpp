/*
 * Claims the one-installation flag and clears it again: try_begin sets it with one atomic exchange
 * and returns a guard, and release (or a move) passes on the duty to clear it.
 */
#include "main/update/install_guard.h"

namespace ombrevale::shell::update {

std::optional<UpdateInstallGuard> UpdateInstallFlag::try_begin() {
    // The exchange answers the earlier value, so true means another guard already holds the flag.
    if (set_.exchange(true, std::memory_order_acq_rel)) return std::nullopt;
    return UpdateInstallGuard(*this);
}

UpdateInstallGuard& UpdateInstallGuard::operator=(UpdateInstallGuard&& other) noexcept {
    if (this != &other) {
        // Clears any flag this guard held before it takes over the other's.
        release();
        flag_ = other.flag_;
        other.flag_ = nullptr;
    }
    return *this;
}

void UpdateInstallGuard::release() {
    if (flag_ == nullptr) return;
    flag_->set_.store(false, std::memory_order_release);
    flag_ = nullptr;
}

}  // namespace ombrevale::shell::update
