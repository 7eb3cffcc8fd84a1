#pragma once

#include <QString>

#include <QCoroTask>

namespace moxiwell {

// Whether the private cloud database can be used now, in one word: "available",
// "restricted", "noAccount", "temporarilyUnavailable" or "unknown"; throws when it cannot
// tell. The profile asks before it switches the sync mode to "icloud".
class PrivateDatabaseStatus {
public:
    virtual ~PrivateDatabaseStatus() = default;
    virtual QCoro::Task<QString> accountStatus() = 0;
};

// While no private database is set up: there is no account.
class NoPrivateDatabase final : public PrivateDatabaseStatus {
public:
    QCoro::Task<QString> accountStatus() override { co_return QStringLiteral("noAccount"); }
};

} // namespace moxiwell
