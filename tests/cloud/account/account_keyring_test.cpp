// The session's keychain item in a real Secret Service: gnome-keyring on a private session
// bus (run by tests/support/with_keyring.sh). Counts the items and locks and unlocks the
// keyring over the Secret Service's own D-Bus interface.
#include "cloud/account/account.h"
#include "cloud/session/session_keychain.h"
#include "cloud/sync.h"
#include "model/store.h"
#include "platform/secrets/keychain_secrets.h"
#include "support/run_task.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::runTask;

namespace {

const QString service = QStringLiteral("app.moxiwell.test");

// The Secret Service's secret value: session, parameters, value, content type.
struct DBusSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& arg, const DBusSecret& s)
{
    arg.beginStructure();
    arg << s.session << s.parameters << s.value << s.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusSecret& s)
{
    arg.beginStructure();
    arg >> s.session >> s.parameters >> s.value >> s.contentType;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(DBusSecret)

namespace {

constexpr auto secretsName = "org.freedesktop.secrets";
constexpr auto secretsPath = "/org/freedesktop/secrets";

// Calls a method of the Secret Service and waits for its answer. A plain method call, not a
// QDBusInterface: that one introspects the service first, and Qt D-Bus never frees part of
// the meta-object it builds from the introspection (a leak in every process that does it).
QDBusMessage callSecrets(const char* interface, const char* method,
                         const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(secretsName, secretsPath, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

QDBusMessage callService(const char* method, const QVariantList& arguments = {})
{
    return callSecrets("org.freedesktop.Secret.Service", method, arguments);
}

// How many items of the service the keyring holds under the account "session".
int sessionItems()
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> attributes{{"server", service}, {"user", "session"}};
    const QDBusMessage reply = callService("SearchItems", {QVariant::fromValue(attributes)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    int n = 0;
    for (const QVariant& list : reply.arguments())
        n += int(qdbus_cast<QList<QDBusObjectPath>>(list).size());
    return n;
}

QDBusObjectPath defaultCollection()
{
    const QDBusReply<QDBusObjectPath> path = callService("ReadAlias", {QStringLiteral("default")});
    EXPECT_TRUE(path.isValid()) << path.error().message().toStdString();
    return path.value();
}

void lockKeyring()
{
    const QDBusMessage reply =
        callService("Lock", {QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()})});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// Unlocks with the login password, as the desktop does at login (gnome-keyring's own
// interface: the standard Unlock asks the user through a prompt).
void unlockKeyring()
{
    qDBusRegisterMetaType<DBusSecret>();
    const QDBusMessage opened = callService(
        "OpenSession", {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
    const DBusSecret password{session, {}, "test-pass", "text/plain"};
    const QDBusMessage reply = callSecrets(
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        {QVariant::fromValue(defaultCollection()), QVariant::fromValue(password)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

} // namespace

TEST(SessionKeyring, OneItemThatReadsBackAsItWasSaved)
{
    KeychainSecrets secrets(service);
    SessionKeychain keychain(&secrets);
    const CloudSession full{"A1", "R1", 1'700'000'000.5, "u1", "olia@example.com", "Оля", "google"};
    const CloudSession bare{"A2", "R2", 1'700'003'600.0, "u1", std::nullopt, std::nullopt, "google"};

    EXPECT_TRUE(runTask(keychain.save(full)));
    EXPECT_TRUE(runTask(keychain.save(bare)));
    EXPECT_EQ(sessionItems(), 1) << "a save replaces the item";

    // A new start of the program reads what the last save left, e-mail and name absent.
    KeychainSecrets again(service);
    SessionKeychain reread(&again);
    const SessionKeychain::Read read = runTask(reread.load());
    EXPECT_EQ(read.status, SecretStatus::Ok);
    EXPECT_EQ(read.session, bare);
    EXPECT_FALSE(read.session && (read.session->email || read.session->name));

    // An item that is not a session's JSON is no session, and not a keychain failure.
    ASSERT_TRUE(runTask(secrets.write("session", "token=abc")).ok());
    const SessionKeychain::Read junk = runTask(reread.load());
    EXPECT_EQ(junk.status, SecretStatus::Ok);
    EXPECT_EQ(junk.session, std::nullopt);

    EXPECT_TRUE(runTask(keychain.save(std::nullopt)));
    EXPECT_EQ(sessionItems(), 0);
}

TEST(SessionKeyring, ALockedKeyringGivesTheSessionAtTheNextSyncTrigger)
{
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("d.conf"), QSettings::IniFormat);
    defaults.setValue("syncMode", "off"); // the runs stay local
    Store store(dir.filePath("tasks.db"));
    KeychainSecrets secrets(service);
    const CloudSession stored{"A", "R", 4'000'000'000.0, "u1", "olia@example.com", "Оля", "google"};
    ASSERT_TRUE(runTask(SessionKeychain(&secrets).save(stored)));

    lockKeyring();
    Account account(Account::Services{.defaults = &defaults, .secrets = &secrets});
    runTask(account.load());
    EXPECT_FALSE(account.loaded()) << "a locked keyring is not \"no session\"";
    EXPECT_FALSE(account.user());

    unlockKeyring();
    EXPECT_EQ(sessionItems(), 1) << "nothing was written or removed while it was locked";
    Sync sync(store, account);
    sync.run(); // a trigger
    ASSERT_TRUE(QTest::qWaitFor([&] { return account.loaded(); }, 10000));
    EXPECT_EQ(account.session(), stored);
    EXPECT_EQ(account.user(), AccountUser::of(stored));
}
