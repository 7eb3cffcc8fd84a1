#pragma once

#include "support/fake_dbus_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace moxiwell::test {

// One ShowItems call as the fake file manager received it.
struct ShowItemsCall {
    QStringList uris;
    QString startupId;
};

// An org.freedesktop.FileManager1 service on the session bus, on its own connection and
// thread, that records ShowItems. Needs a private session bus (dbus-run-session).
class FakeFileManager {
public:
    FakeFileManager();
    ~FakeFileManager();
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    [[nodiscard]] bool registered() const { return service_.registered(); }
    [[nodiscard]] QList<ShowItemsCall> calls() const;

private:
    friend class FakeFileManagerAdaptor;
    void record(ShowItemsCall call);

    mutable std::mutex mutex_;
    QList<ShowItemsCall> calls_;
    FakeDBusService service_; // last: it stops before the calls it records go
};

} // namespace moxiwell::test
