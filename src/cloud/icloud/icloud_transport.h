#pragma once

#include "cloud/icloud/icloud_pass.h"
#include "cloud/sync_transport.h"

namespace moxiwell {

// Sync mode "icloud" as one of the engine's transports: each pass pulls the private zone's
// changes into the store, then pushes the store's dirty rows. The private database needs no
// access token, so the engine's token is ignored.
class ICloudTransport final : public SyncTransport {
public:
    ICloudTransport(Store& store, CloudRowExchange& rows) : pass_(store, rows) {}

    QCoro::Task<> pull(QString /*token*/) override { return pass_.pull(); }
    QCoro::Task<> push(QString /*token*/) override { return pass_.push(); }

private:
    ICloudPass pass_;
};

} // namespace moxiwell
