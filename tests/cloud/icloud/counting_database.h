#pragma once
// A private cloud database that passes every call on to another and notes it: the calls'
// sizes, the event-loop turns between them, and failures or changes to put in between.

#include "platform/cloud_database/cloud_database.h"

#include <QList>
#include <QTimer>

#include <functional>

namespace moxiwell::test {

class CountingDatabase final : public CloudDatabase {
public:
    explicit CountingDatabase(CloudDatabase& inner) : inner_(inner)
    {
        // Counts the event loop's turns, so a test sees whether calls gave it back.
        turns_.setInterval(0);
        QObject::connect(&turns_, &QTimer::timeout, [this] { ++turns; });
        turns_.start();
    }

    QCoro::Task<CloudChanges> fetchChanges(std::optional<CloudChangeToken> token,
                                           int limit) override
    {
        fetches.append(token);
        fetchTurns.append(turns);
        if (!fetchFailures.isEmpty()) {
            if (const int code = fetchFailures.takeFirst())
                throw CloudError(code, QStringLiteral("failure of the fake"));
        }
        auto task = inner_.fetchChanges(token, limit);
        co_return co_await std::move(task);
    }
    QCoro::Task<> saveZone() override
    {
        ++zoneSaves;
        auto task = inner_.saveZone();
        co_await std::move(task);
    }
    QCoro::Task<QList<CloudLookup>> lookup(QStringList names) override
    {
        lookups.append(names.size());
        auto task = inner_.lookup(names);
        QList<CloudLookup> found = co_await std::move(task);
        if (afterLookup)
            afterLookup();
        co_return found;
    }
    QCoro::Task<QList<CloudSaved>> save(QList<CloudRecord> records) override
    {
        saves.append(records.size());
        auto task = inner_.save(records);
        co_return co_await std::move(task);
    }
    QCoro::Task<CloudAccountStatus> accountStatus() override
    {
        auto task = inner_.accountStatus();
        co_return co_await std::move(task);
    }

    [[nodiscard]] int calls() const
    {
        return int(fetches.size() + lookups.size() + saves.size()) + zoneSaves;
    }

    QList<std::optional<CloudChangeToken>> fetches;
    QList<int> fetchTurns;
    QList<qsizetype> lookups;
    QList<qsizetype> saves;
    int zoneSaves = 0;
    int turns = 0;
    // Codes the next fetches throw, one each (0: none).
    QList<int> fetchFailures;
    // Runs after each lookup, before its records reach the caller.
    std::function<void()> afterLookup;

private:
    CloudDatabase& inner_;
    QTimer turns_;
};

} // namespace moxiwell::test
