/*
 * Runs the peer as a child process and drives it in two ways: HTTP calls to its /test/ controls,
 * and direct connections to its database for execute and query. launch reads the port and database
 * name from the peer's ready line and builds the HTTP client from them. restart passes both back,
 * so a base URL that a test already holds stays good. After kill there is no client, so restart
 * must come before the next control call.
 */
#include "peer_process.h"

#include "database.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <httplib.h>

#include <iostream>
#include <stdexcept>

namespace moxiwell::test {

namespace {

// Limits each wait for output, not the start as a whole.
constexpr int startMs = 60'000;

QJsonDocument parse(const QByteArray& body)
{
    return QJsonDocument::fromJson(body);
}

} // namespace

BackendPeer::BackendPeer(Options options)
    : options_(options)
{
    // Without --port and --database the peer takes a free port and makes a new database.
    launch({});
}

void BackendPeer::launch(const QStringList& extra)
{
    // Zero marks that no ready line has been seen; the check after the loop relies on it.
    port_ = 0;
    QStringList settings;
    if (options_.maxRows > 0)
        settings << QStringLiteral("--max-rows") << QString::number(options_.maxRows);
    if (options_.manualLinking)
        settings << QStringLiteral("--manual-linking");
    // Keeps error output apart from the ready line, so it can be quoted when the start fails.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(MOXIWELL_BACKEND_PEER),
                   QStringList{QStringLiteral("--schema"), QStringLiteral(MOXIWELL_BACKEND_SCHEMA),
                               QStringLiteral("--key"), key()}
                       + settings + extra);
    static const QRegularExpression ready(
        QStringLiteral("^backend peer listening on 127\\.0\\.0\\.1:(\\d+) database (\\w+)"));
    // The wait returns false on a timeout or when the process ends, so canReadLine picks up lines
    // already buffered by then. Half a line goes round again, and a line that does not match is
    // passed over.
    while (process_.waitForReadyRead(startMs) || process_.canReadLine()) {
        if (!process_.canReadLine())
            continue;
        const QRegularExpressionMatch match =
            ready.match(QString::fromUtf8(process_.readLine()).trimmed());
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            database_ = match.captured(2);
            break;
        }
    }
    if (port_ == 0) {
        // Gives a failing peer up to five seconds to end, so that its error text is complete.
        process_.waitForFinished(5000);
        throw std::runtime_error("the backend peer did not start: "
                                 + process_.readAllStandardError().toStdString());
    }
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(30);
}

void BackendPeer::kill()
{
    client_.reset();
    process_.kill();
    // The process must have ended before process_ can be started again.
    process_.waitForFinished();
}

void BackendPeer::restart(std::optional<Options> options)
{
    // Stored, so later restarts without options keep these.
    if (options)
        options_ = *options;
    // Copies, because launch sets port_ to 0 and a failed attempt leaves it there; the next
    // attempt would then ask for port 0, which means any free one.
    const int port = port_;
    const QString database = database_;
    // The port may stay taken for a moment after the kill.
    for (int attempt = 0;; ++attempt) {
        try {
            launch({QStringLiteral("--port"), QString::number(port), QStringLiteral("--database"),
                    database});
            return;
        } catch (const std::runtime_error&) {
            // Attempts 0 to 50 make 51 launches with 50 pauses of 100 ms, about five seconds of
            // pauses in all. Every failed start is retried, whatever its cause, and the last error
            // is passed on.
            if (attempt >= 50)
                throw;
            QThread::msleep(100);
        }
    }
}

BackendPeer::~BackendPeer()
{
    client_.reset();
    // The end of its standard input tells the peer to stop and drop its database; killing it, the
    // fallback below, leaves the database behind.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10'000)) {
        process_.kill();
        process_.waitForFinished();
    }
    // A peer that ended badly (a sanitizer's report, a crash) says why in the test's log.
    if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)
        std::cerr << "backend peer ended with status " << process_.exitCode() << ":\n"
                  << process_.readAllStandardError().toStdString() << std::endl;
}

QString BackendPeer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port_);
}

QString BackendPeer::key()
{
    // launch hands this to the peer with --key, so both sides use the same value.
    return QStringLiteral("sb_publishable_moxiwellLoopbackPeerTestKey0001");
}

// Any method other than GET and DELETE is sent as a POST, and only a POST carries the body.
QByteArray BackendPeer::call(const char* method, const char* path, const QJsonObject& body,
                             int expected)
{
    const std::string payload = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    httplib::Result result = std::string(method) == "GET" ? client_->Get(path)
        : std::string(method) == "DELETE"                 ? client_->Delete(path)
                                          : client_->Post(path, payload, "application/json");
    // An empty result means that no reply came, so its error is reported in place of a status and
    // body. A reply with another status than expected throws too, so a mistyped control fails the
    // test at once.
    if (!result || result->status != expected)
        throw std::runtime_error(std::string("backend peer control ") + method + " " + path
                                 + " failed: "
                                 + (result ? std::to_string(result->status) + " " + result->body
                                           : httplib::to_string(result.error())));
    return QByteArray::fromStdString(result->body);
}

QJsonObject BackendPeer::createUser(const QJsonObject& fields)
{
    return parse(call("POST", "/test/users", fields, 201)).object();
}

QJsonObject BackendPeer::createSession(const QString& userId, int expiresIn)
{
    return parse(call("POST", "/test/sessions", {{"user_id", userId}, {"expires_in", expiresIn}},
                      200))
        .object();
}

QJsonObject BackendPeer::signedInUser(const QJsonObject& fields)
{
    return createSession(createUser(fields).value("id").toString());
}

void BackendPeer::fail(const QString& method, const QString& path, int status,
                       const QString& body, int times)
{
    // The reply comes after the peer has stored the failure, so a request sent once this returns
    // will meet it.
    call("POST", "/test/fail",
         {{"method", method}, {"path", path}, {"status", status}, {"body", body},
          {"times", times}});
}

void BackendPeer::hold(const QString& method, const QString& path, int skip)
{
    call("POST", "/test/hold", {{"method", method}, {"path", path}, {"skip", skip}});
}

int BackendPeer::held()
{
    // A request counts only once it is waiting, so a test that needs it held has to poll for the
    // number.
    return parse(call("GET", "/test/held", {}, 200)).object().value("held").toInt();
}

void BackendPeer::release()
{
    call("POST", "/test/release");
}

void BackendPeer::setIdTokenCheck(const QJsonObject& check)
{
    call("POST", "/test/id_token", check);
}

QJsonArray BackendPeer::requests()
{
    return parse(call("GET", "/test/requests", {}, 200)).array();
}

void BackendPeer::forgetRequests()
{
    call("DELETE", "/test/requests");
}

void BackendPeer::execute(const QString& sql) const
{
    // Only the database is named; libpq takes host, port, user and password from the environment,
    // as the peer does.
    peer::Connection db("dbname=" + database_.toStdString());
    db.script(sql.toStdString());
}

QJsonArray BackendPeer::query(const QString& sql) const
{
    peer::Connection db("dbname=" + database_.toStdString());
    // The query becomes a subquery, so it must be a single one without a closing semicolon.
    // json_agg gives null for no rows, which coalesce turns into an empty array; "select 1 as n"
    // comes back as [{"n":1}].
    const peer::Result rows =
        db.exec("select coalesce(json_agg(_q), '[]')::text from (" + sql.toStdString() + ") _q");
    return parse(QByteArray::fromStdString(rows.text(0, 0))).array();
}

} // namespace moxiwell::test
