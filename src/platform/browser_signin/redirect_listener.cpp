/*
 * Waits on a loopback port for the browser to come back with the expected state. accept() takes
 * over new connections, read() holds back until a request head is complete, and handle() checks
 * method, path and state before emitting redirected(). A refused request gets an error page and
 * the wait goes on; the first accepted one sets done_ and closes the server.
 */
#include "platform/browser_signin/redirect_listener.h"

#include <QHostAddress>

#include <algorithm>
#include <QTcpSocket>

namespace moxiwell {

namespace {

const QByteArray redirectPath = QByteArrayLiteral("/oauth2redirect");

// Answers and hangs up. The pages are fixed: nothing of the request is echoed. The socket
// leaves the listener, so closing the listener does not cut the page off; it deletes itself
// once it has hung up.
void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QString& page)
{
    socket->setParent(nullptr);
    // Drops the connections made in accept(), so further data no longer reaches read(). The
    // deletion on hang-up goes with them and is therefore connected again below.
    socket->disconnect();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const QByteArray body =
        QByteArrayLiteral("<!doctype html><meta charset=\"utf-8\"><title>Moxiwell</title><p>")
        + page.toUtf8() + QByteArrayLiteral("</p>\n");
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\n";
    // Counts the bytes of the UTF-8 body, not characters: a Cyrillic letter takes two bytes.
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Cache-Control: no-store\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    // Closes only once the written response has been sent, unlike abort(), which would discard it.
    socket->disconnectFromHost();
}

} // namespace

RedirectListener::Items queryItemsOf(const QByteArray& query)
{
    RedirectListener::Items items;
    // Splitting comes before decoding, so encoded separators stay inside values: a=1&&b&c=x%3Dy
    // gives a with 1, b with an empty value and c with x=y.
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must precede percent decoding, or an encoded plus (%2B) would turn into a space as well.
        name.replace('+', ' ');
        value.replace('+', ' ');
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

RedirectListener::RedirectListener(QString state, QObject* parent)
    : QObject(parent), state_(std::move(state))
{
    connect(&server_, &QTcpServer::newConnection, this, &RedirectListener::accept);
}

bool RedirectListener::listen()
{
    // Port 0 lets the system pick a free port, so the redirect address is known only after this
    // has succeeded.
    return server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

QUrl RedirectListener::redirectUri() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(QString::fromLatin1(redirectPath));
    return url;
}

void RedirectListener::close()
{
    server_.close();
    // Finds the connections not yet answered; answer() has already taken the others out of the
    // listener.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        socket->abort();
        socket->deleteLater();
    }
}

void RedirectListener::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The socket arrives as a child of the server. Made a child of the listener, it is within
        // reach of close().
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void RedirectListener::read(QTcpSocket* socket)
{
    // The request head is gathered in the socket's read buffer until its blank line.
    if (done_)
        return;
    // peek() leaves the bytes in place, so the next arrival is examined together with them. The
    // one byte beyond the limit tells a head that is too long from one that just fits.
    const QByteArray pending = socket->peek(maxRequestBytes + 1);
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) {
        if (pending.size() > maxRequestBytes) {
            answer(socket, 431, "Request Header Fields Too Large",
                   QStringLiteral("Запит завеликий."));
        }
        return;
    }
    handle(socket, socket->read(end));
}

void RedirectListener::handle(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.value(1);
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    // The size is tested first, which makes at(0) valid. Browsers may ask for other paths too,
    // such as an icon; these get a 404 without ending the wait.
    if (requestLine.size() != 3 || requestLine.at(0) != "GET" || path != redirectPath) {
        answer(socket, 404, "Not Found", QStringLiteral("Сторінку не знайдено."));
        return;
    }
    const Items items = queryItemsOf(mark < 0 ? QByteArray() : target.mid(mark + 1));
    const auto state = std::find_if(items.cbegin(), items.cend(),
                                    [](const auto& item) { return item.first == u"state"; });
    if (state == items.cend() || state->second != state_) {
        answer(socket, 400, "Bad Request",
               QStringLiteral("Це посилання не належить до входу, який чекає Moxiwell."));
        return;
    }
    // Answered before the signal is emitted: a receiver may call close() in response, and by then
    // this socket is no longer among those it aborts.
    answer(socket, 200, "OK",
           QStringLiteral("Вхід завершено. Це вікно можна закрити й повернутися до Moxiwell."));
    // Set before emitting, so a request on another open connection cannot report a second
    // redirect.
    done_ = true;
    server_.close();
    emit redirected(items);
}

} // namespace moxiwell
