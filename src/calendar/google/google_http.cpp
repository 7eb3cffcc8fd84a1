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

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

QByteArray formBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QCoro::Task<HttpAnswer> sendToGoogle(QNetworkAccessManager& network, QNetworkRequest request,
                                     QByteArray method, QByteArray body)
{
    if (!isSafeEndpoint(request.url()))
        throw GoogleFailure(QStringLiteral("Google endpoints must be https, or http to 127.0.0.1"));
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        network.sendCustomRequest(request, method, body));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw GoogleFailure(reply->errorString());
    co_return HttpAnswer{status.toInt(), reply->readAll()};
}

} // namespace moxiwell
