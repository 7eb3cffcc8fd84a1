#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

namespace moxiwell {

// One HTTP answer: the status (0 without one) and the body.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// Sends one request to Google: 60 s time-out, redirects never followed (a 3xx is answered
// as it is, so a bearer token never reaches another origin), https or loopback http only.
// A 4xx or 5xx is an answer, not a failure; only a transport failure throws GoogleFailure
// (Qt's description, which names no token: tokens never travel in a URL).
QCoro::Task<HttpAnswer> sendToGoogle(QNetworkAccessManager& network, QNetworkRequest request,
                                     QByteArray method, QByteArray body);

// A form body: names and values percent-encoded except for A-Z a-z 0-9 - . _ ~ (so "+" is
// %2B and "/" is %2F), joined by "&".
[[nodiscard]] QByteArray formBody(const QList<QPair<QString, QString>>& fields);

} // namespace moxiwell
