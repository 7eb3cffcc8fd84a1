#pragma once

#include "app/window/scheduler.h"

#include <map>
#include <utility>

namespace moxiwell::test {

// A scheduler driven by the test: time stands still until advance() moves it, and steps run
// in the order of their due time (then of scheduling), including steps scheduled meanwhile.
class ManualScheduler final : public Scheduler {
public:
    Token after(int ms, std::function<void()> step) override
    {
        const Token token = m_next++;
        m_pending.emplace(std::pair(m_now + ms, token), std::move(step));
        return token;
    }

    void cancel(Token token) override
    {
        std::erase_if(m_pending, [token](const auto& entry) { return entry.first.second == token; });
    }

    // Moves time forward by ms, running every step that falls due.
    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        while (!m_pending.empty() && m_pending.begin()->first.first <= until) {
            auto entry = m_pending.extract(m_pending.begin());
            m_now = entry.key().first;
            entry.mapped()();
        }
        m_now = until;
    }

    [[nodiscard]] qint64 now() const { return m_now; }
    [[nodiscard]] std::size_t pendingCount() const { return m_pending.size(); }

private:
    qint64 m_now = 0;
    Token m_next = 1;
    std::map<std::pair<qint64, Token>, std::function<void()>> m_pending;
};

} // namespace moxiwell::test
