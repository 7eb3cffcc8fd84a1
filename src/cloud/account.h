#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSettings;

namespace moxiwell {

// The user's account: how tasks are synchronised ("off", "cloud", …) and the stored
// sign-in session.
class Account : public QObject {
    Q_OBJECT

public:
    // Reads the secret session from the keychain; absent when there is none or it cannot
    // be read.
    using SessionLoader = std::function<std::optional<QByteArray>()>;

    // The sync mode is the user default "syncMode", or "off" when absent; a stored session
    // without a stored mode means "cloud".
    Account(QSettings& defaults, const SessionLoader& loadSession, QObject* parent = nullptr);

    [[nodiscard]] QString syncMode() const { return syncMode_; }
    [[nodiscard]] bool hasSession() const { return session_.has_value(); }

private:
    QString syncMode_;
    std::optional<QByteArray> session_; // secret: never logged or written out here
};

} // namespace moxiwell
