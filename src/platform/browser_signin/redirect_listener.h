#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace moxiwell {

// The end of a browser sign-in: a one-shot HTTP listener on 127.0.0.1 (never on the
// machine's other addresses) at a port the system picks, for the browser's redirect to
// "/oauth2redirect". Only a GET of that path carrying the expected `state` ends it; other
// paths and methods get 404, a missing or wrong state 400, and the listener keeps waiting.
// Every page it answers is a fixed text that repeats nothing of the request.
class RedirectListener : public QObject {
    Q_OBJECT

public:
    using Items = QList<QPair<QString, QString>>;

    explicit RedirectListener(QString state, QObject* parent = nullptr);

    // Starts listening; false when no port could be opened.
    bool listen();
    [[nodiscard]] bool listening() const { return server_.isListening(); }
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>/oauth2redirect".
    [[nodiscard]] QUrl redirectUri() const;
    // Stops listening and drops the connections still open.
    void close();

    // A request larger than this is refused (431) without being read further.
    static constexpr qsizetype maxRequestBytes = 16 * 1024;

signals:
    // Once, with the redirect's query items in their order; the listener has closed.
    void redirected(const moxiwell::RedirectListener::Items& items);

private:
    void accept();
    void read(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const QByteArray& head);

    QString state_;
    QTcpServer server_;
    bool done_ = false;
};

// The query items of a URL's query text, decoded as a form is ("+" is a space).
[[nodiscard]] RedirectListener::Items queryItemsOf(const QByteArray& query);

} // namespace moxiwell
