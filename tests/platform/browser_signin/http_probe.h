#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace moxiwell::test {

// One raw HTTP exchange with a server in this process (the event loop keeps running while
// it waits). status is -1 when the connection was refused or timed out.
struct RawAnswer {
    int status = -1;
    QByteArray head;
    QByteArray body;
};

inline RawAnswer rawRequest(const QHostAddress& address, quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    (void)QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState
                              || socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    if (socket.state() != QAbstractSocket::ConnectedState)
        return {};
    socket.write(request);
    QByteArray all;
    (void)QTest::qWaitFor([&] {
        all += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    all += socket.readAll();
    RawAnswer answer;
    const qsizetype split = all.indexOf("\r\n\r\n");
    answer.head = all.left(split);
    answer.body = split < 0 ? QByteArray() : all.mid(split + 4);
    const QList<QByteArray> statusLine = answer.head.left(answer.head.indexOf("\r\n")).split(' ');
    answer.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : -1;
    return answer;
}

inline RawAnswer rawGet(quint16 port, const QByteArray& target)
{
    return rawRequest(QHostAddress(QHostAddress::LocalHost), port,
                      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

} // namespace moxiwell::test
