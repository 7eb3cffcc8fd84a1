#pragma once

#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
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

// What a coroutine ended with, for tests that look at its failure: its value, or what it
// threw, and whether it ended at all.
template <typename T> struct Awaited {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // The exception as E, or nothing when it threw none or another type.
    template <typename E> [[nodiscard]] std::optional<E> failure() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

// Runs the event loop until the coroutine ends, or at most timeoutMs (then `done` is false,
// and the coroutine keeps its result holder alive by itself).
template <typename T> Awaited<T> await(QCoro::Task<T> task, int timeoutMs = 15000)
{
    auto result = std::make_shared<Awaited<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Awaited<T>> r) -> QCoro::Task<> {
        if constexpr (std::is_void_v<T>) {
            const detail::Settled settled = co_await detail::settle(std::move(task));
            r->value = !settled.error;
            r->error = settled.error;
        } else {
            auto settled = co_await detail::settle(std::move(task));
            r->value = std::move(settled.first);
            r->error = settled.second;
        }
        r->done = true;
    }(std::move(task), result);
    (void)QTest::qWaitFor([&] { return result->done; }, timeoutMs);
    return *result;
}

} // namespace moxiwell::test
