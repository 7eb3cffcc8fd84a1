#pragma once

#include <QTest>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace moxiwell::test {

// What a coroutine ended with: its value, or the exception it threw.
template<typename T>
struct Awaited {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // The exception as E, or nothing when it threw none or another type.
    template<typename E>
    [[nodiscard]] std::optional<E> failure() const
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

// Runs the event loop until the task ends (at most timeoutMs) and keeps what it ended with.
// A task still running at the time-out keeps its result holder alive by itself.
template<typename T>
Awaited<T> await(QCoro::Task<T>&& task, int timeoutMs = 15000)
{
    auto result = std::make_shared<Awaited<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Awaited<T>> r) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                r->value = true;
            } else {
                r->value = co_await task;
            }
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
    }(std::move(task), result);
    (void)QTest::qWaitFor([&] { return result->done; }, timeoutMs);
    return *result;
}

} // namespace moxiwell::test
