#pragma once
// Results that a caller must look at: a value or an error message.

#include <optional>
#include <string>
#include <utility>

namespace land {

// The outcome of an operation that gives nothing back: success, or a failure
// with a message fit to show a user.
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }

private:
    Status() = default;
    explicit Status(std::string message) : m_failed(true), m_error(std::move(message)) {}
    bool m_failed = false;
    std::string m_error;
};

// A value of T, or a failure with a message. value() on a failure is a
// programming error (std::bad_optional_access).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit on purpose, as with std::optional
    Result(Status status) : m_error(status.error()) {}  // a failed Status passes through

    static Result failure(std::string message) { return Result(Status::failure(std::move(message))); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return m_value.value(); }
    T& value() & { return m_value.value(); }
    T&& value() && { return std::move(m_value).value(); }
    const T* operator->() const { return &m_value.value(); }
    T* operator->() { return &m_value.value(); }
    const std::string& error() const { return m_error; }
    Status status() const { return ok() ? Status::success() : Status::failure(m_error); }

private:
    std::optional<T> m_value;
    std::string m_error;
};

}  // namespace land
