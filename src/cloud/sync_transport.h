#pragma once

#include <QString>

#include <QCoroTask>

namespace moxiwell {

// One place that the store's synchronised rows are kept in step with. The engine runs a pass
// as pull, then push; either throws to end the run. The hosted backend's transport is given
// the access token of the pass; a transport that needs none ignores it.
class SyncTransport {
public:
    virtual ~SyncTransport() = default;

    // Merges the rows changed remotely since the last pull into the store.
    virtual QCoro::Task<> pull(QString token) = 0;
    // Sends the store's dirty rows and its deletions.
    virtual QCoro::Task<> push(QString token) = 0;
};

} // namespace moxiwell
