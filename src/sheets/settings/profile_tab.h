#pragma once
// The profile tab's rules and view-model: who is signed in, the sync row's subtitle and
// pills, the linkable providers, and the tab's actions on the account.

#include "app/settings/app_settings.h"
#include "cloud/account/account.h"
#include "model/calendar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

namespace profile_texts {
inline const QString signInToSync = QStringLiteral("Увійдіть через Google, щоб синхронізувати.");
inline const QString privateDatabaseMissing =
    QStringLiteral("Вкажіть файл своєї бази в налаштуванні privateDatabaseFile, щоб "
                   "синхронізувати через неї.");
} // namespace profile_texts

// The sync row's tail after a sync: " · оновлено о " and the time of day.
[[nodiscard]] QString updatedSuffix(qint64 ms, const Calendar& calendar);

// The sync row's subtitle by the mode, whether a session exists and the last sync.
[[nodiscard]] QString syncSubtitle(const QString& mode, bool hasSession,
                                   std::optional<qint64> lastSync, const Calendar& calendar);

// The account card's second line: the e-mail, " · " and the provider label; a guest's line
// without a user.
[[nodiscard]] QString accountLine(const std::optional<AccountUser>& user);

// The avatar's letter: the first user-perceived character of the name (empty for none).
[[nodiscard]] QString avatarLetter(const QString& name);

// The profile tab over the settings' account: the texts it shows, the sync pills, the
// provider rows and the delete confirmation, and its actions. The private database check
// a choice starts, a sign-out and a deletion run on without the tab; a deletion or
// sign-out under way takes no second one.
class ProfileTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::AppSettings* settings READ settings WRITE setSettings NOTIFY
                   settingsChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(QString name READ name NOTIFY accountChanged)
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY accountChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY accountChanged)
    Q_PROPERTY(QString syncMode READ syncMode NOTIFY accountChanged)
    Q_PROPERTY(QString syncSubtitle READ syncSubtitle NOTIFY accountChanged)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QVariantList providers READ providers NOTIFY accountChanged)
    Q_PROPERTY(QString message READ message NOTIFY accountChanged)
    Q_PROPERTY(bool confirmDelete READ confirmDelete NOTIFY confirmDeleteChanged)

public:
    // The providers a signed-in user can link, in order.
    static inline const QStringList linkableProviders{QStringLiteral("google")};

    using QObject::QObject;

    [[nodiscard]] AppSettings* settings() const { return settings_; }
    void setSettings(AppSettings* settings);
    // The calendar whose time zone the last sync time is told in (tests pin it).
    void setCalendar(Calendar calendar);

    [[nodiscard]] bool signedIn() const;
    // The user's name, or "Гість".
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString accountLine() const;
    [[nodiscard]] QString avatarLetter() const;
    [[nodiscard]] QString syncMode() const;
    [[nodiscard]] QString syncSubtitle() const;
    // The sync pills: {mode, title} from left to right.
    [[nodiscard]] static QVariantList modes();
    // One row per linkable provider: {provider, title, icon, linked, subtitle}.
    [[nodiscard]] QVariantList providers() const;
    // The account's message; empty when there is none.
    [[nodiscard]] QString message() const;
    [[nodiscard]] bool confirmDelete() const { return confirmDelete_; }

    // A sync pill: clears the message; "icloud" asks the private database first and
    // switches only when it is available (and no mode was chosen meanwhile); another mode
    // is set at once, and "cloud" without a session asks the user to sign in.
    Q_INVOKABLE void choose(const QString& mode);
    // Links a further provider to the signed-in account.
    Q_INVOKABLE void link(const QString& provider);
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signOut();
    // The delete confirmation: shown, dismissed, or its action chosen.
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void dismissDelete();
    Q_INVOKABLE void deleteAccount();

signals:
    void settingsChanged();
    void accountChanged();
    void confirmDeleteChanged();

private:
    [[nodiscard]] Account* account() const;
    void setConfirmDelete(bool on);

    QPointer<AppSettings> settings_;
    Calendar calendar_;
    bool confirmDelete_ = false;
};

} // namespace moxiwell
