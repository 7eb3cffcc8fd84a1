// The messages between the local calendar store and its file reader: what one side writes
// the other reads back, and a broken message, whatever counts it claims, is refused without
// reserving memory for them.
#include "calendar/local/reader_protocol.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::calendarReader;

namespace {

// A message's body as the other side would hand it to the decoder (without its length).
QByteArray body(const QByteArray& framed)
{
    return framed.sliced(4);
}

template <typename Write>
QByteArray written(Write write)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    write(stream);
    return out;
}

// The most memory the process has mapped so far (VmPeak).
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

TEST(ReaderProtocol, ReadsBackWhatIsWrittenAndRefusesCountsNoMessageCouldHold)
{
    Request request;
    request.kind = Request::Kind::Update;
    request.zone = QStringLiteral("Europe/Kyiv");
    request.text = "BEGIN:VCALENDAR\r\n";
    request.addresses = {QStringLiteral("me@example.org"), QStringLiteral("я@приклад.укр")};
    request.taskId = QStringLiteral("t1");
    request.fields.title = QStringLiteral("Звіт");
    const std::optional<Request> back = requestFrom(body(frame(request)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->addresses, request.addresses);
    EXPECT_EQ(back->taskId, request.taskId);
    EXPECT_EQ(back->fields, request.fields);

    Reply reply;
    reply.kind = Reply::Kind::Event;
    reply.event.title = QStringLiteral("Нарада");
    reply.event.attendees = {{true, false}, {false, true}};
    const std::optional<Reply> replied = replyFrom(body(frame(reply)));
    ASSERT_TRUE(replied);
    EXPECT_EQ(replied->event, reply.event);

    // 29 bytes that claim 2^28 addresses (read as they claim, they would reserve 6 GB of
    // memory), and a reply that claims 2^31 - 1 attendees.
    const QByteArray manyAddresses = written([](QDataStream& out) {
        out << quint8(Request::Kind::Read) << QString() << QByteArray() << qint64(0) << qint64(0)
            << quint32(1 << 28);
    });
    EXPECT_EQ(manyAddresses.size(), 29);
    const qint64 before = peakMemoryKb();
    EXPECT_FALSE(requestFrom(manyAddresses));
    EXPECT_LT(peakMemoryKb() - before, 256 * 1024) << "memory was reserved for the count";
    const QByteArray truncated = body(frame(request)).chopped(3);
    EXPECT_FALSE(requestFrom(truncated));
    const QByteArray manyAttendees = written([](QDataStream& out) {
        out << quint8(Reply::Kind::Event) << QString() << QString() << QString() << false
            << false << false << false << qint32(0x7FFFFFFF);
    });
    EXPECT_FALSE(replyFrom(manyAttendees));
}
