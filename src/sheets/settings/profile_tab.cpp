/*
 * Turns the account's state into the profile tab's texts and option lists, and passes the user's
 * choices back to the account. The free functions format plain values, while the model's getters
 * fetch the account on each call and fall back to a guest with sync off when there is none.
 * Account signals are merged into accountChanged. Choosing the private database is the one
 * asynchronous path: choose() starts a check, and the mode changes only if the answer allows it.
 */
#include "sheets/settings/profile_tab.h"

#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "model/characters.h"

#include <QVariantMap>

namespace moxiwell {

namespace {

// Mode keys shared by modes(), choose() and syncSubtitle() and passed to the account, so the same
// spelling has to hold in all of them.
const QString kOff = QStringLiteral("off");
const QString kCloud = QStringLiteral("cloud");
const QString kPrivate = QStringLiteral("icloud");

// Asks the private database whether it can be used and applies the answer, unless the
// account is gone or a mode was chosen since the question (a later answer would overrule
// the user's newer choice).
QCoro::Task<> checkPrivateDatabase(QPointer<Account> account, PrivateDatabaseStatus& status,
                                   quint64 assignments)
{
    QString word;
    bool failed = false;
    try {
        // Other code runs while this waits, so the account may be destroyed or changed by the time
        // it resumes. The status object is held by reference and has to outlive the wait.
        word = co_await status.accountStatus();
    } catch (...) {
        // An exception counts as an unusable database and ends in the same message as a negative
        // answer. Catching it here matters because choose() drops the task, leaving nobody to
        // receive it.
        failed = true;
    }
    // The counter tells whether the answer is still wanted: asked at 4 and found at 5, the answer
    // is dropped without a mode change or a message.
    if (!account || account->syncModeAssignments() != assignments)
        co_return;
    // On any other answer the earlier sync mode stays in force and only the message changes.
    if (!failed && word == QLatin1String("available"))
        account->setSyncMode(kPrivate);
    else
        account->setMessage(profile_texts::privateDatabaseMissing);
}

} // namespace

QString updatedSuffix(qint64 ms, const Calendar& calendar)
{
    // Begins with its own separator so that callers can append it directly to a subtitle; the
    // calendar rows use it as well.
    return QStringLiteral(" · оновлено о ") + formatDate(DateFormat::Time, ms, calendar);
}

QString syncSubtitle(const QString& mode, bool hasSession, std::optional<qint64> lastSync,
                     const Calendar& calendar)
{
    QString base;
    if (mode == kCloud) {
        // Returns before the suffix is added, so neither an old sync time nor "з'єднуємо…" shows
        // while the user is signed out of the cloud.
        if (!hasSession)
            return QStringLiteral("хмара Moxiwell · увійдіть нижче");
        base = QStringLiteral("хмара Moxiwell");
    } else if (mode == kPrivate) {
        base = QStringLiteral("ваша приватна база, ми її не бачимо");
    } else {
        // Unknown modes end up here too and read as off.
        return QStringLiteral("вимкнено · задачі лише на цьому комп'ютері");
    }
    // Until a first sync time exists, the row says it is connecting.
    return base + (lastSync ? updatedSuffix(*lastSync, calendar) : QStringLiteral(" · з'єднуємо…"));
}

QString accountLine(const std::optional<AccountUser>& user)
{
    if (!user)
        return QStringLiteral("без акаунта · задачі лише на цьому комп'ютері");
    return user->email + QStringLiteral(" · ") + user->provider;
}

QString avatarLetter(const QString& name)
{
    return firstCharacters(name, 1);
}

// ProfileTabModel

void ProfileTabModel::setSettings(AppSettings* settings)
{
    if (!rebind(settings_, settings, this))
        return;
    if (Account* a = account()) {
        for (auto signal : {&Account::userChanged, &Account::syncModeChanged,
                            &Account::messageChanged, &Account::lastSyncChanged,
                            &Account::linkedChanged})
            connect(a, signal, this, &ProfileTabModel::accountChanged);
    }
    // The account signals nothing when it is swapped for another, so accountChanged is emitted
    // here as well to have its values read again.
    emit settingsChanged();
    emit accountChanged();
}

void ProfileTabModel::setCalendar(Calendar calendar)
{
    calendar_ = std::move(calendar);
    emit accountChanged();
}

Account* ProfileTabModel::account() const
{
    return settings_ ? &settings_->account() : nullptr;
}

bool ProfileTabModel::signedIn() const
{
    const Account* a = account();
    return a && a->user();
}

QString ProfileTabModel::name() const
{
    const Account* a = account();
    const std::optional<AccountUser> user = a ? a->user() : std::nullopt;
    return user ? user->name : QStringLiteral("Гість");
}

QString ProfileTabModel::accountLine() const
{
    const Account* a = account();
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return moxiwell::accountLine(a ? a->user() : std::nullopt);
}

QString ProfileTabModel::avatarLetter() const
{
    // A guest gets no letter; without the check the placeholder name "Гість" would yield "Г".
    return signedIn() ? moxiwell::avatarLetter(name()) : QString();
}

QString ProfileTabModel::syncMode() const
{
    const Account* a = account();
    return a ? a->syncMode() : kOff;
}

QString ProfileTabModel::syncSubtitle() const
{
    const Account* a = account();
    if (!a)
        return moxiwell::syncSubtitle(kOff, false, std::nullopt, calendar_);
    return moxiwell::syncSubtitle(a->syncMode(), a->hasSession(), a->lastSync(), calendar_);
}

QVariantList ProfileTabModel::modes()
{
    const auto mode = [](const QString& key, const QString& title) {
        return QVariantMap{{QStringLiteral("mode"), key}, {QStringLiteral("title"), title}};
    };
    return {mode(kOff, QStringLiteral("Вимк.")), mode(kCloud, QStringLiteral("Moxiwell")),
            mode(kPrivate, QStringLiteral("Своя база"))};
}

QVariantList ProfileTabModel::providers() const
{
    const Account* a = account();
    QVariantList rows;
    for (const QString& p : linkableProviders) {
        // Everything other than "apple" takes the Google title and icon, so a further entry in
        // linkableProviders needs a case of its own here.
        const bool apple = p == QLatin1String("apple");
        const bool linked = a && a->linked().contains(p);
        rows << QVariantMap{
            {QStringLiteral("provider"), p},
            {QStringLiteral("title"), apple ? QStringLiteral("Apple") : QStringLiteral("Google")},
            {QStringLiteral("icon"), apple ? QStringLiteral("apple.logo") : QStringLiteral("globe")},
            {QStringLiteral("linked"), linked},
            {QStringLiteral("subtitle"), linked ? QStringLiteral("можна входити на будь-якому пристрої")
                                                : QStringLiteral("додай, щоб входити й так")},
        };
    }
    return rows;
}

QString ProfileTabModel::message() const
{
    const Account* a = account();
    return a ? a->message().value_or(QString()) : QString();
}

void ProfileTabModel::choose(const QString& mode)
{
    Account* a = account();
    if (!a)
        return;
    // Clears the message of an earlier choice first; a message caused by this choice is set
    // afterwards and stays.
    a->setMessage(std::nullopt);
    if (mode == kPrivate) {
        // The returned task is dropped on purpose of running on: a QCoro task starts at once and
        // is not cancelled with its handle. The assignment count is read now, before the wait, and
        // syncMode() keeps reporting the old mode until the answer arrives.
        checkPrivateDatabase(a, settings_->privateDatabase(), a->syncModeAssignments());
        return;
    }
    a->setSyncMode(mode);
    // Cloud mode is kept even without a session; the message then asks the user to sign in.
    if (mode == kCloud && !a->hasSession())
        a->setMessage(profile_texts::signInToSync);
}

void ProfileTabModel::link(const QString& provider)
{
    Account* a = account();
    if (!a)
        return;
    // Set before the sign-in starts, since this flag is all that sets linking apart from
    // signInWithGoogle() below, which makes the same call.
    a->setLinking(true);
    if (provider == QLatin1String("google"))
        a->signInWithGoogle();
    else
        a->signInWithApple();
}

void ProfileTabModel::signInWithGoogle()
{
    if (Account* a = account())
        a->signInWithGoogle();
}

void ProfileTabModel::signOut()
{
    if (Account* a = account())
        a->signOut();
}

void ProfileTabModel::askDelete()
{
    setConfirmDelete(true);
}

void ProfileTabModel::dismissDelete()
{
    setConfirmDelete(false);
}

void ProfileTabModel::deleteAccount()
{
    // Lowered first, so the confirmation closes even when there is no account to delete.
    setConfirmDelete(false);
    if (Account* a = account())
        a->deleteAccount();
}

void ProfileTabModel::setConfirmDelete(bool on)
{
    // Repeated calls stay silent, such as a dismissDelete() that follows deleteAccount().
    if (confirmDelete_ == on)
        return;
    confirmDelete_ = on;
    emit confirmDeleteChanged();
}

} // namespace moxiwell
