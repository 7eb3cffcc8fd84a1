#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;
class QUrl;

namespace moxiwell {

struct GoogleConfig;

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

// One form POST to Google's token endpoint: the client's id, and its secret when the
// configuration has one (Google wants it from desktop clients), then the fields (a client_id
// or client_secret among them is left out). Sent and answered as by sendToGoogle.
QCoro::Task<HttpAnswer> postToTokenEndpoint(QNetworkAccessManager& network, GoogleConfig config,
                                            QList<QPair<QString, QString>> fields);

// Trades the authorisation code of a sign-in with PKCE at the token endpoint: the form above
// with code, code_verifier, grant_type "authorization_code" and redirect_uri (the one the
// authorisation page was given). The caller reads the answer.
QCoro::Task<HttpAnswer> exchangeAuthorizationCode(QNetworkAccessManager& network,
                                                  GoogleConfig config, QString code,
                                                  QString verifier, QUrl redirect);

} // namespace moxiwell
