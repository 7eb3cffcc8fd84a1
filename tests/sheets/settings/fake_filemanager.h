#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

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

    [[nodiscard]] bool registered() const { return registered_; }
    [[nodiscard]] QList<ShowItemsCall> calls() const;

private:
    friend class FakeFileManagerAdaptor;
    void record(ShowItemsCall call);

    QThread thread_;
    QObject* object_ = nullptr; // lives on thread_
    bool registered_ = false;
    mutable std::mutex mutex_;
    QList<ShowItemsCall> calls_;
};

} // namespace moxiwell::test
