#pragma once

#include "model/scheduler.h"

#include <map>
#include <utility>

namespace moxiwell::test {

// A scheduler driven by the test: time stands still until advance() moves it, and steps run
// in the order of their due time (then of scheduling), including steps scheduled meanwhile.
class ManualScheduler final : public Scheduler {
public:
    Token after(int ms, std::function<void()> step) override
    {
        const Token token = next_++;
        pending_.emplace(std::pair(now_ + ms, token), std::move(step));
        return token;
    }

    void cancel(Token token) override
    {
        std::erase_if(pending_, [token](const auto& entry) { return entry.first.second == token; });
    }

    // Moves time forward by ms, running every step that falls due.
    void advance(qint64 ms)
    {
        const qint64 until = now_ + ms;
        while (!pending_.empty() && pending_.begin()->first.first <= until) {
            auto entry = pending_.extract(pending_.begin());
            now_ = entry.key().first;
            entry.mapped()();
        }
        now_ = until;
    }

    [[nodiscard]] qint64 now() const { return now_; }
    [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }

private:
    qint64 now_ = 0;
    Token next_ = 1;
    std::map<std::pair<qint64, Token>, std::function<void()>> pending_;
};

} // namespace moxiwell::test
