// Failures as values: Result<T, E> holds either a T or an error E (a message by default).
// A small stand-in for C++23 std::expected, which this toolchain's C++20 mode lacks.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace keel {

// Marks a value as an error, so a Result whose T and E are both std::string can still tell the two
// apart.
template <class E> struct Unexpected { E error; };

template <class E> Unexpected<std::decay_t<E>> fail(E&& e) {
    return Unexpected<std::decay_t<E>>{std::forward<E>(e)};
}
// A string literal picks this overload over the template, so the error owns its text instead of
// holding a bare pointer.
inline Unexpected<std::string> fail(const char* message) {
    return Unexpected<std::string>{message};
}

template <class T, class E = std::string> class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    // Implicit, so a function can return a plain T. The alternative is chosen by index because T
    // and E may be the same type.
    template <class U = T>
    requires std::is_constructible_v<T, U&&> Result(U&& value)
        : v_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G> u)
        : v_(std::in_place_index<1>, std::move(u.error)) {}

    bool has_value() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // Throws std::bad_variant_access when an error is held, so test has_value() first; error()
    // does the same on a success.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(v_); }
    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

    // Copies the held value, even from a temporary Result; the fallback argument is evaluated
    // either way.
    template <class U> T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> v_;
};

// A variant cannot hold void, so success is just the absence of a failure, and a
// default-constructed Result is a success.
template <class E> class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G> u)
        : error_(std::move(u.error)), failed_(true) {}

    bool has_value() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return !failed_; }
    // Unlike the primary template, this does not throw on success but yields the
    // default-constructed E.
    E& error() & { return error_; }
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

private:
    E error_{};
    // Decides the outcome by itself: fail("") is still a failure although its message is empty.
    bool failed_ = false;
};

} // namespace keel
