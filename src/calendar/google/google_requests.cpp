/*
 * Performs authorised HTTP calls to Google Calendar and turns each answer into a JSON object or a
 * thrown Failure. getAll calls request once per page and carries the page token forward, so
 * listing callers get the whole list or an exception, not a partial result.
 */
#include "calendar/google/google_calendar.h"

#include "calendar/google/google_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSet>
#include <QStringList>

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
    // The path arrives percent-encoded and is joined to the base as text, so a "%2F" inside an id
    // stays within its segment.
    QUrl url(config_.calendarBase().toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    // QUrl decodes escaped unreserved characters ("%2E" becomes "."), and the network layer
    // resolves "." and ".." segments before sending: an id "." or ".." would name another
    // resource (an event path ending in ".." is the calendar itself). Such a path is refused.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/');
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral("..")))
        throw Failure(QStringLiteral("Google Calendar path with a dot segment: %1").arg(path));
    if (!query.isEmpty())
        url.setQuery(queryText(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    // The token is asked for only after the path has passed the check above, so a refused path
    // costs no token request.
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
    // Only DELETE gets this tolerance: a PUT to an event that is gone still throws.
    if (method == u"DELETE" && (status == 404 || status == 410))
        co_return QJsonObject(); // already gone counts as deleted
    if (status < 200 || status > 299)
        throw Failure(QStringLiteral("Google Calendar %1: %2").arg(status).arg(QString::fromUtf8(answer.body)));
    // A body that is not a JSON object gives an empty object, which getAll reads as a last page
    // without items.
    co_return QJsonDocument::fromJson(answer.body).object();
}

QCoro::Task<QList<QJsonObject>> GoogleCalendar::getAll(QString path, Query query)
{
    QList<QJsonObject> result;
    // Page tokens already asked for, including one the caller put in the query. If the answers
    // lead from A to B and back to A, the second A throws instead of looping forever.
    QSet<QString> sent;
    if (query.contains(QStringLiteral("pageToken")))
        sent.insert(query.value(QStringLiteral("pageToken")));
    while (true) {
        QString get = QStringLiteral("GET");
        std::optional<QJsonObject> noBody;
        // Path and query are passed as copies because the next round needs them again.
        const QJsonObject page = co_await request(std::move(get), path, query, std::move(noBody));
        // An item that is no object is skipped on its own; the page's other items stay.
        for (const QJsonValue& item : page.value(QLatin1String("items")).toArray()) {
            if (item.isObject())
                result.append(item.toObject());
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
