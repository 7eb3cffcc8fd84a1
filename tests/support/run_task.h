#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace moxiwell::test {

namespace detail {

template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> settle(QCoro::Task<T> task)
{
    try {
        co_return {co_await std::move(task), nullptr};
    } catch (...) {
        co_return {std::nullopt, std::current_exception()};
    }
}

// A task may not yield an exception_ptr itself: QCoro keeps a thrown one in the same place.
struct Settled {
    std::exception_ptr error;
};

inline QCoro::Task<Settled> settle(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
        co_return Settled{};
    } catch (...) {
        co_return Settled{std::current_exception()};
    }
}

} // namespace detail

// Runs a coroutine to its end in a nested event loop and returns its result, or throws what
// it threw. QCoro 0.8's own waitFor never returns when the coroutine throws.
template <typename T> T runTask(QCoro::Task<T> task)
{
    auto [value, error] = QCoro::waitFor(detail::settle(std::move(task)));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task)
{
    if (const detail::Settled settled = QCoro::waitFor(detail::settle(std::move(task)));
        settled.error)
        std::rethrow_exception(settled.error);
}

} // namespace moxiwell::test
