#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace moxiwell {

// One interactive instance per user: the first start holds a lock file and listens on a
// local socket beside it; a later start finds the lock taken and asks the first, through
// the socket, to open its panel (as reopening the program from the launcher does).
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // dir: where the lock and the socket live (the user's runtime directory).
    explicit SingleInstance(QString dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only instance (it holds the lock from then on). Needs no
    // application object.
    [[nodiscard]] bool tryLock();
    // Listens for later starts (after tryLock succeeded; needs the application object).
    void listen();
    // Asks the running instance to open its panel; true when it answered. Retries for up
    // to timeoutMs while the first instance is still starting.
    [[nodiscard]] bool notifyRunning(int timeoutMs = 3000) const;

    [[nodiscard]] QString socketPath() const;
    [[nodiscard]] static QString defaultDir();

signals:
    // Another start asked this instance to open the panel.
    void openRequested();

private:
    QString dir_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace moxiwell
