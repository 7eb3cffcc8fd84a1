#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

namespace httplib {
class Client;
}

namespace moxiwell::test {

// The project's settings a peer starts with; the defaults are a new project's.
struct BackendPeerOptions {
    int maxRows = 0;            // REST reads cut at this many rows; 0: no cap
    bool manualLinking = false; // linking a further identity allowed
};

// The loopback backend peer (tests/support/backend_peer) in a process of its own, serving a
// fresh database made from backend/schema.sql in the PostgreSQL cluster that the
// environment names (scripts/test starts one; scripts/with-postgres runs any command with
// one). Throws std::runtime_error, with the peer's own words, when it cannot start: a test
// that needs the peer fails without PostgreSQL, never skips. Stopped, and its database
// dropped, when the object goes.
class BackendPeer {
public:
    using Options = BackendPeerOptions;

    explicit BackendPeer(Options options = {});
    ~BackendPeer();
    BackendPeer(const BackendPeer&) = delete;
    BackendPeer& operator=(const BackendPeer&) = delete;

    [[nodiscard]] QString baseUrl() const;

    // Ends the peer at once (SIGKILL), as a crash would; its database stays.
    void kill();
    // A new peer process on the same port over the same database, with the same options
    // or, when given, these (as when the project's owner changes a setting).
    void restart(std::optional<Options> options = std::nullopt);
    [[nodiscard]] static QString key();

    // A user with one identity ("provider", default google; "sub", "email", "name"); the
    // user as the auth interface shows it.
    QJsonObject createUser(const QJsonObject& fields = {});
    // A new session of the user: the token endpoint's reply (access_token, refresh_token,
    // expires_in, user). `expiresIn` 0 gives an access token that has already expired.
    QJsonObject createSession(const QString& userId, int expiresIn = 3600);
    // A user and a session of theirs: the session's reply.
    QJsonObject signedInUser(const QJsonObject& fields = {});

    // The next `times` requests with this method and path (no query) get this reply.
    void fail(const QString& method, const QString& path, int status, const QString& body = {},
              int times = 1);
    // Requests with this method and path, after the first `skip` of them, wait until
    // `release()`.
    void hold(const QString& method, const QString& path, int skip = 0);
    [[nodiscard]] int held();
    void release();
    // How identity tokens of a provider are checked: "provider" (google), "audience",
    // "issuer", and "public_key" (PEM) or "jwks_url".
    void setIdTokenCheck(const QJsonObject& check);

    // The auth and REST requests so far: {"method", "target", "body"} each.
    [[nodiscard]] QJsonArray requests();
    void forgetRequests();

    // Rows of a query on the peer's database, run with full rights (for reading back what
    // a user cannot see), as JSON objects.
    [[nodiscard]] QJsonArray query(const QString& sql) const;
    // Statements (no parameters) run on the peer's database with full rights.
    void execute(const QString& sql) const;

private:
    void launch(const QStringList& extra);
    QByteArray call(const char* method, const char* path, const QJsonObject& body = {},
                    int expected = 204);

    QProcess process_;
    Options options_;
    int port_ = 0;
    QString database_;
    std::unique_ptr<httplib::Client> client_;
};

} // namespace moxiwell::test
