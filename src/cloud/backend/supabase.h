#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;
class QSettings;

namespace moxiwell {

// Where the hosted backend lives: the project's base URL (scheme and host, no trailing
// slash) and its publishable key, sent with every request (not a user secret). Both are
// user settings, "backendUrl" and "backendKey", so that a user can point the program at the
// project they made; each defaults to the value the program was built with.
struct BackendConfig {
    QString baseUrl{};
    QString key{};

    [[nodiscard]] static BackendConfig builtIn();
    [[nodiscard]] static BackendConfig fromSettings(const QSettings& defaults);
};

// Every exchange with the hosted backend: its auth interface under /auth/v1/ and its REST
// interface under /rest/v1/. Holds no state of its own: no session, no retries, no cache;
// only the network manager and the configuration, and it must outlive its requests.
class Supabase {
public:
    // Name/value query items, in the order they are sent.
    using Query = QList<std::pair<QString, QString>>;

    // Why a request failed: the transport (no connection, time-out), or a 2xx reply whose
    // body is not JSON. `description()` is the text to show or log.
    class Error : public std::runtime_error {
    public:
        explicit Error(const QString& description);
        [[nodiscard]] QString description() const { return description_; }

    private:
        QString description_;
    };

    // A reply outside 200-299 (`status`, the whole `body` as UTF-8), or a request refused
    // before it was sent (status 0). The description is "HTTP <status>: " and the first 200
    // user-perceived characters of the body, with the values of token fields hidden.
    class Failure : public Error {
    public:
        Failure(int status, QString body);
        [[nodiscard]] int status() const { return status_; }
        [[nodiscard]] const QString& body() const { return body_; }

    private:
        int status_;
        QString body_;
    };

    static constexpr int timeoutMs = 60'000;

    Supabase(QNetworkAccessManager& network, BackendConfig config);

    [[nodiscard]] const BackendConfig& config() const { return config_; }

    // Sends one request: `path` (beginning with "/") after the base URL, the query items
    // percent-encoded, `body` as compact JSON, the access `token` (absent: the publishable
    // key) as Bearer token, `prefer` as the Prefer header. A 2xx reply yields its JSON value
    // (absent for an empty body; a JSON null is a value); anything else throws `Failure`,
    // and a transport failure or an unreadable 2xx body throws `Error`. Redirects are not
    // followed: a 3xx is a `Failure`, so the token never reaches another host.
    [[nodiscard]] QCoro::Task<std::optional<QJsonValue>>
    request(QString method, QString path, Query query = {},
            std::optional<QJsonValue> body = std::nullopt,
            std::optional<QString> token = std::nullopt,
            std::optional<QString> prefer = std::nullopt) const;

    // Why the configuration cannot be used (empty when it can): no address or key, or an
    // address that is neither https nor http to this computer.
    [[nodiscard]] static QString configProblem(const BackendConfig& config);

private:
    QNetworkAccessManager& network_;
    BackendConfig config_;
};

} // namespace moxiwell
