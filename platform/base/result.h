/*
** result.h: the value-or-error type that the platform's calls return.  No
** exception reaches a caller; a failure comes back as an Error whose message
** names what went wrong (the file, the cause) and never holds the data that
** was being read or written.
*/
#ifndef BASE_RESULT_H
#define BASE_RESULT_H

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T &value() & { return std::get<0>(v_); }
    const T &value() const & { return std::get<0>(v_); }
    T &&value() && { return std::get<0>(std::move(v_)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const Error &error() const { return std::get<1>(v_); }
    const std::string &message() const { return error().message; }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    const Error &error() const { return *error_; }
    const std::string &message() const { return error_->message; }

private:
    std::optional<Error> error_;
};

/* A call that succeeds or fails with nothing else to give back. */
using Status = Result<void>;

} // namespace base

#endif /* BASE_RESULT_H */
