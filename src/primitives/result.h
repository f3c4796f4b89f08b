// A small value-or-error type with the interface of std::expected, which
// clang 14 with libstdc++ 12 does not provide. Accessing the wrong side is a
// programming error and aborts. Both types are [[nodiscard]]: a result
// dropped unread is an error lost, and unexpected(...) without its return
// is a refusal that never happens.
#pragma once

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace ombrevale {

// Wraps an error so Expected's constructors can tell it from a value. The rvalue error() moves the
// error out, which Expected's converting constructor uses.
template <class E>
class [[nodiscard]] Unexpected {
  public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    const E& error() const& { return error_; }
    E& error() & { return error_; }
    E&& error() && { return std::move(error_); }

  private:
    E error_;
};

// The stored type is deduced with decay, so unexpected("text") stores a const char* and a
// reference argument is stored by value.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

template <class T, class E>
class [[nodiscard]] Expected {
  public:
    using value_type = T;
    using error_type = E;

    // Excluding Expected itself leaves copies and moves to the implicit special members rather
    // than this template. in_place_index picks the alternative explicitly, which matters when T
    // and E are the same type.
    template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, Expected>,
                                            int> = 0>
    Expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    // Accepts an Unexpected of any type E can be built from. This lets OV_TRY return the callee's
    // error into a function whose error type differs but is constructible from it.
    template <class G, std::enable_if_t<std::is_constructible_v<E, G&&>, int> = 0>
    Expected(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error).error()) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Each accessor runs its check first through the comma operator, so reading the wrong side
    // aborts instead of throwing bad_variant_access.
    T& value() & { return check_value(), std::get<0>(state_); }
    const T& value() const& { return check_value(), std::get<0>(state_); }
    T&& value() && { return check_value(), std::move(std::get<0>(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& { return check_error(), std::get<1>(state_); }
    E& error() & { return check_error(), std::get<1>(state_); }
    E&& error() && { return check_error(), std::move(std::get<1>(state_)); }

  private:
    void check_value() const {
        if (!has_value()) std::abort();
    }
    void check_error() const {
        if (has_value()) std::abort();
    }
    // Index 0 holds the value and index 1 the error.
    std::variant<T, E> state_;
};

// A default-constructed result means success; there is an error exactly when error_ holds one.
template <class E>
class [[nodiscard]] Expected<void, E> {
  public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <class G, std::enable_if_t<std::is_constructible_v<E, G&&>, int> = 0>
    Expected(Unexpected<G> error) : error_(std::in_place, std::move(error).error()) {}

    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    // value() only checks: it aborts on an error and returns nothing.
    void value() const {
        if (!has_value()) std::abort();
    }
    const E& error() const& { return check_error(), *error_; }
    E& error() & { return check_error(), *error_; }
    E&& error() && { return check_error(), std::move(*error_); }

  private:
    void check_error() const {
        if (has_value()) std::abort();
    }
    std::optional<E> error_;
};

}  // namespace ombrevale

// Two levels are used so that __LINE__ expands to its number before the tokens are pasted.
#define OMBREVALE_CONCAT_INNER(a, b) a##b
// OV_TRY names its temporary after __LINE__, so uses on different lines of one scope get distinct
// variables. OV_TRY cannot be wrapped in a block, because decl must stay visible after it.
#define OMBREVALE_CONCAT(a, b) OMBREVALE_CONCAT_INNER(a, b)

// OV_TRY(auto x, expr): evaluates expr; on error returns the error from the
// enclosing function, otherwise binds the value. OV_TRY_VOID(expr) for
// Expected<void, E>.
#define OV_TRY(decl, expr)                                                                      \
    auto OMBREVALE_CONCAT(ov_try_, __LINE__) = (expr);                                          \
    if (!OMBREVALE_CONCAT(ov_try_, __LINE__))                                                   \
        return ::ombrevale::unexpected(std::move(OMBREVALE_CONCAT(ov_try_, __LINE__)).error()); \
    decl = std::move(*OMBREVALE_CONCAT(ov_try_, __LINE__))

// The do/while(0) makes the macro a single statement, which is safe after an unbraced if, and
// keeps ov_try_void local.
#define OV_TRY_VOID(expr)                                                                 \
    do {                                                                                  \
        auto ov_try_void = (expr);                                                        \
        if (!ov_try_void) return ::ombrevale::unexpected(std::move(ov_try_void).error()); \
    } while (0)
