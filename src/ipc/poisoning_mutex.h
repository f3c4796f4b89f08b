// A mutual-exclusion lock that owns the value it protects. Holding the lock
// (a Guard) is the only way to reach the value. If a holder leaves by an
// exception, the state it left may break the value's invariants, so the lock
// is poisoned for good and every later taker is refused.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace ombrevale {

template <class T>
class PoisoningMutex {
  public:
    class Guard {
      public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_at_entry_(other.exceptions_at_entry_) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_entry_)
                owner_->poisoned_ = true;
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

      private:
        friend class PoisoningMutex;
        Guard(PoisoningMutex& owner, std::unique_lock<std::mutex> lock)
            : owner_(&owner),
              lock_(std::move(lock)),
              exceptions_at_entry_(std::uncaught_exceptions()) {}
        PoisoningMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    template <class... Args>
    explicit PoisoningMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
    PoisoningMutex(const PoisoningMutex&) = delete;
    PoisoningMutex& operator=(const PoisoningMutex&) = delete;

    // Waits for the lock. Returns nullopt when an earlier holder failed while
    // holding it; the value is then unreachable for good.
    std::optional<Guard> lock() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (poisoned_) return std::nullopt;
        return Guard(*this, std::move(lock));
    }

    // Takes the lock only when it is free now; never waits. nullopt when
    // another holder has it or it is poisoned. For a check that must not
    // block, such as asserting the lock is free at some point.
    std::optional<Guard> try_lock() {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || poisoned_) return std::nullopt;
        return Guard(*this, std::move(lock));
    }

    bool is_poisoned() {
        std::lock_guard<std::mutex> lock(mutex_);
        return poisoned_;
    }

  private:
    std::mutex mutex_;
    bool poisoned_ = false;  // guarded by mutex_
    T value_;
};

}  // namespace ombrevale
