#include "cloud/backend/supabase.h"

#include "model/characters.h"
#include "platform/defaults.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace moxiwell {

namespace {

constexpr qsizetype descriptionLength = 200;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The values of token fields in a body, as JSON members ("access_token": "…") or form and
// query fields (access_token=…), replaced so that a logged description never carries one.
QString hideTokens(QString text)
{
    static const QRegularExpression field(QStringLiteral(
        R"(((?:access|refresh|id|provider)_token)("\s*:\s*"|=)[^"&\s]*)"));
    return text.replace(field, QStringLiteral("\\1\\2[hidden]"));
}

// Compact JSON of any value; the document writer takes only objects and arrays, so a bare
// value is written inside an array and taken out again.
QByteArray writeJson(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Any JSON value, a bare null, text or number included (the REST server answers a function
// without a result with one): the document reader refuses those at the top level, so the
// body is read as the one element of an array.
QJsonValue readJson(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw Supabase::Error(QStringLiteral("unreadable reply: ") + error.errorString());
    if (document.array().size() != 1)
        throw Supabase::Error(QStringLiteral("unreadable reply: not one JSON value"));
    return document.array().first();
}

bool isLoopback(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || QHostAddress(host).isLoopback();
}

QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The base URL, the path and the query; every query name and value is percent-encoded
// whole ("+" and "&" included: a bare "+" would reach the server as a blank).
QUrl requestUrl(const QString& base, const QString& path, const Supabase::Query& query)
{
    QUrl url(base + path);
    if (query.isEmpty())
        return url;
    QByteArray encoded;
    for (const auto& [name, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

// Errors that mean no complete HTTP reply arrived (connection, time-out, proxy, a broken
// exchange), as opposed to the ones Qt derives from the reply's status.
bool transportFailed(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError
        && (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure);
}

} // namespace

BackendConfig BackendConfig::builtIn()
{
    return {QStringLiteral(MOXIWELL_BACKEND_URL), QStringLiteral(MOXIWELL_BACKEND_KEY)};
}

BackendConfig BackendConfig::fromSettings(const QSettings& defaults)
{
    BackendConfig config = builtIn();
    if (const auto url = storedString(defaults, QStringLiteral("backendUrl"));
        url && !url->trimmed().isEmpty())
        config.baseUrl = url->trimmed();
    if (const auto key = storedString(defaults, QStringLiteral("backendKey"));
        key && !key->trimmed().isEmpty())
        config.key = key->trimmed();
    config.baseUrl = withoutTrailingSlashes(config.baseUrl);
    return config;
}

Supabase::Error::Error(const QString& description)
    : std::runtime_error(description.toStdString())
    , description_(description)
{
}

Supabase::Failure::Failure(int status, QString body)
    : Error(QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ")
            + firstCharacters(hideTokens(body), descriptionLength))
    , status_(status)
    , body_(std::move(body))
{
}

Supabase::Supabase(QNetworkAccessManager& network, BackendConfig config)
    : network_(network)
    , config_(std::move(config))
{
}

QString Supabase::configProblem(const BackendConfig& config)
{
    if (config.baseUrl.isEmpty() || config.key.isEmpty())
        return QStringLiteral("the backend address or key is not set (backendUrl, backendKey)");
    const QUrl url(config.baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("the backend address is not a valid URL");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopback(url.host())))
        return {};
    return QStringLiteral("the backend address must use https (http only to this computer)");
}

QCoro::Task<std::optional<QJsonValue>>
Supabase::request(QString method, QString path, Query query, std::optional<QJsonValue> body,
                  std::optional<QString> token, std::optional<QString> prefer) const
{
    if (const QString problem = configProblem(config_); !problem.isEmpty())
        throw Failure(0, problem);

    QNetworkRequest request(requestUrl(config_.baseUrl, path, query));
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", config_.key.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + token.value_or(config_.key).toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    if (prefer)
        request.setRawHeader("Prefer", prefer->toUtf8());
    const QByteArray payload = body ? writeJson(*body) : QByteArray();

    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        network_.sendCustomRequest(request, method.toLatin1(), payload));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || transportFailed(reply->error()))
        throw Error(reply->errorString());
    const QByteArray replyBody = reply->readAll();
    const int code = status.toInt();
    if (code < 200 || code > 299)
        throw Failure(code, QString::fromUtf8(replyBody));
    if (replyBody.isEmpty())
        co_return std::nullopt;
    co_return readJson(replyBody);
}

} // namespace moxiwell
