#include "calendar/google/google_calendar.h"

#include "calendar/google/google_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSet>

#include <algorithm>

namespace moxiwell {

QString GoogleCalendar::queryText(const Query& query)
{
    QList<QPair<QString, QString>> items;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.append({it.key(), it.value()});
    return QString::fromLatin1(formBody(items));
}

QCoro::Task<QJsonObject> GoogleCalendar::request(QString method, QString path, Query query,
                                                 std::optional<QJsonObject> body)
{
    QUrl url(config_.calendarBase().toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(queryText(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    const QString token = co_await accessToken();
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QByteArray data;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    QByteArray verb = method.toLatin1();
    const HttpAnswer answer =
        co_await sendToGoogle(*network_, std::move(request), std::move(verb), std::move(data));
    const int status = answer.status;
    if (status == 204)
        co_return QJsonObject();
    if (method == u"DELETE" && (status == 404 || status == 410))
        co_return QJsonObject(); // already gone counts as deleted
    if (status < 200 || status > 299)
        throw Failure(QStringLiteral("Google Calendar %1: %2").arg(status).arg(QString::fromUtf8(answer.body)));
    co_return QJsonDocument::fromJson(answer.body).object();
}

QCoro::Task<QList<QJsonObject>> GoogleCalendar::getAll(QString path, Query query)
{
    QList<QJsonObject> result;
    QSet<QString> sent;
    if (query.contains(QStringLiteral("pageToken")))
        sent.insert(query.value(QStringLiteral("pageToken")));
    while (true) {
        QString get = QStringLiteral("GET");
        std::optional<QJsonObject> noBody;
        const QJsonObject page = co_await request(std::move(get), path, query, std::move(noBody));
        const QJsonValue items = page.value(QLatin1String("items"));
        if (items.isArray()) {
            const QJsonArray array = items.toArray();
            const bool allObjects = std::all_of(array.begin(), array.end(),
                                                [](const QJsonValue& v) { return v.isObject(); });
            if (allObjects) {
                for (const QJsonValue& item : array)
                    result.append(item.toObject());
            }
        }
        const QJsonValue next = page.value(QLatin1String("nextPageToken"));
        if (!next.isString())
            co_return result;
        if (sent.contains(next.toString()))
            throw Failure(QStringLiteral("Google Calendar repeated a page of %1").arg(path));
        sent.insert(next.toString());
        query.insert(QStringLiteral("pageToken"), next.toString());
    }
}

} // namespace moxiwell
