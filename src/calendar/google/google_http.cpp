/*
 * Sends requests to Google as coroutines, in three layers: exchangeAuthorizationCode gathers the
 * sign-in fields, postToTokenEndpoint puts the client's credentials in front and encodes the form,
 * and sendToGoogle does the network work. Arguments are taken by value so that they live in the
 * coroutine while it is suspended. The network manager is the exception: it is held by reference
 * and must outlive the task.
 */
#include "calendar/google/google_http.h"

#include "calendar/google/google_config.h"
#include "calendar/google/google_failure.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <QCoroNetworkReply>

#include <memory>

namespace moxiwell {

namespace {

constexpr int timeoutMs = 60'000;

// Deletion waits for the event loop, because the coroutine may resume while the reply is still
// emitting its finished signal. Deleting it at once would destroy the object inside its own
// signal.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

QByteArray formBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // The body is empty only before the first pair, since each pair adds at least "=". For
        // example, a = "b c" and d = "/" give "a=b%20c&d=%2F".
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QCoro::Task<HttpAnswer> sendToGoogle(QNetworkAccessManager& network, QNetworkRequest request,
                                     QByteArray method, QByteArray body)
{
    // Checked before anything is sent. As this is a coroutine, the exception reaches the caller
    // when it awaits the task.
    if (!isSafeEndpoint(request.url()))
        throw GoogleFailure(QStringLiteral("Google endpoints must be https, or http to 127.0.0.1"));
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        network.sendCustomRequest(request, method, body));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status decides, not reply->error(): Qt reports a 4xx or 5xx as an error too, and testing
    // for that would lose the body in which the token endpoint explains a refusal.
    if (!status.isValid())
        throw GoogleFailure(reply->errorString());
    co_return HttpAnswer{status.toInt(), reply->readAll()};
}

QCoro::Task<HttpAnswer> postToTokenEndpoint(QNetworkAccessManager& network, GoogleConfig config,
                                            QList<QPair<QString, QString>> fields)
{
    QList<QPair<QString, QString>> form{{QStringLiteral("client_id"), config.clientId}};
    if (!config.clientSecret.isEmpty())
        form.append({QStringLiteral("client_secret"), config.clientSecret});
    for (const auto& field : fields) {
        // The configured credentials are already in the form; letting these names through would
        // send them twice.
        if (field.first != u"client_id" && field.first != u"client_secret")
            form.append(field);
    }
    QNetworkRequest request(config.tokenEndpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QByteArray method("POST");
    QByteArray body = formBody(form);
    QCoro::Task<HttpAnswer> sending =
        sendToGoogle(network, std::move(request), std::move(method), std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<HttpAnswer> exchangeAuthorizationCode(QNetworkAccessManager& network,
                                                  GoogleConfig config, QString code,
                                                  QString verifier, QUrl redirect)
{
    QList<QPair<QString, QString>> fields;
    fields.append({QStringLiteral("code"), code});
    fields.append({QStringLiteral("code_verifier"), verifier});
    fields.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    fields.append({QStringLiteral("redirect_uri"), redirect.toString()});
    QCoro::Task<HttpAnswer> posting =
        postToTokenEndpoint(network, std::move(config), std::move(fields));
    co_return co_await std::move(posting);
}

} // namespace moxiwell
