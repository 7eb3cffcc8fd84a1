// Stores a backend session in the desktop's keyring as the program keeps it, for the
// end-to-end tests: store_session TOKEN_REPLY_JSON. Exits 0 once the keyring took it.
#include "cloud/session/cloud_session.h"
#include "cloud/session/session_keychain.h"
#include "platform/secrets/keychain_secrets.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace moxiwell;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: store_session TOKEN_REPLY_JSON\n", stderr);
        return 2;
    }
    const QJsonDocument reply = QJsonDocument::fromJson(QByteArray(argv[1]));
    const std::optional<CloudSession> session =
        CloudSession::fromReply(QJsonValue(reply.object()), QStringLiteral("google"), std::nullopt,
                                double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    if (!session) {
        std::fputs("store_session: not a token reply\n", stderr);
        return 1;
    }
    KeychainSecrets secrets;
    SessionKeychain keychain(&secrets);
    return moxiwell::test::runTask(keychain.save(*session)) ? 0 : 1;
}
