/*
 * Turns requests and replies into length-prefixed messages and reads them back. Both frame()
 * overloads pass a lambda to encoded(), which runs it on a stream and puts the length in front;
 * requestFrom() and replyFrom() pass one to decoded(), which expects the bytes without that
 * length. Nothing in the bytes names a field, so a put and its get must handle the same fields in
 * the same order, and a field added to one needs the same place in the other.
 */
#include "calendar/local/reader_protocol.h"

#include <QDataStream>
#include <QIODevice>

#include <QtEndian>

namespace moxiwell::calendarReader {

namespace {

// Set for writing and reading alike, because the layout of Qt types in a QDataStream depends on
// the version and the default follows the Qt build.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

// A flag goes first and the value only when there is one, so an empty optional takes a single
// byte.
template <typename T>
void put(QDataStream& out, const std::optional<T>& value)
{
    out << value.has_value();
    if (value)
        out << *value;
}

template <typename T>
void get(QDataStream& in, std::optional<T>& value)
{
    bool present = false;
    in >> present;
    // Reset first, so that an absent value also clears what the caller's optional held before.
    value.reset();
    if (present) {
        T v{};
        in >> v;
        value = std::move(v);
    }
}

// One byte whatever type the enum is based on, so its values have to stay within 0 to 255.
template <typename E>
void putKind(QDataStream& out, E kind)
{
    out << quint8(kind);
}

template <typename E>
void getKind(QDataStream& in, E& kind)
{
    quint8 v = 0;
    in >> v;
    kind = E(v);
}

void put(QDataStream& out, const LocalEvent& e)
{
    out << e.eventId << e.itemId << e.externalId;
    put(out, e.title);
    put(out, e.url);
    put(out, e.notes);
    // A fixed 32 bits, since the width of size() depends on the platform; get() reads the same
    // type.
    out << e.cancelled << qint32(e.attendees.size());
    for (const LocalAttendee& a : e.attendees)
        out << a.currentUser << a.declined;
    out << e.allDay << e.start << e.end << e.hasRecurrenceRules << e.detached;
    put(out, e.occurrenceDate);
    put(out, e.lastModified);
}

void get(QDataStream& in, LocalEvent& e)
{
    in >> e.eventId >> e.itemId >> e.externalId;
    get(in, e.title);
    get(in, e.url);
    get(in, e.notes);
    qint32 attendees = 0;
    in >> e.cancelled >> attendees;
    e.attendees.clear();
    // Each attendee takes two bytes: a count that the message cannot hold is a broken one.
    if (attendees < 0 || attendees > in.device()->bytesAvailable() / 2) {
        // A QDataStream keeps its first error, so whatever the caller still reads after this
        // return, decoded() refuses the message.
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (qint32 i = 0; i < attendees; ++i) {
        LocalAttendee a;
        in >> a.currentUser >> a.declined;
        e.attendees.append(a);
    }
    in >> e.allDay >> e.start >> e.end >> e.hasRecurrenceRules >> e.detached;
    get(in, e.occurrenceDate);
    get(in, e.lastModified);
}

void put(QDataStream& out, const CalendarExport::EventFields& f)
{
    out << f.title << f.allDay << f.start << f.end;
    put(out, f.url);
    out << f.notes;
}

void get(QDataStream& in, CalendarExport::EventFields& f)
{
    in >> f.title >> f.allDay >> f.start >> f.end;
    get(in, f.url);
    in >> f.notes;
}

// A list of texts whose count the message can hold (each takes at least its 4-byte length):
// a count read from a broken message reserves nothing.
void get(QDataStream& in, QStringList& list)
{
    // Matches what `out << r.addresses` writes: a 32-bit count, then the texts.
    quint32 count = 0;
    in >> count;
    list.clear();
    // With 40 bytes left a count of 10 passes and 11 is refused.
    if (count > in.device()->bytesAvailable() / 4) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    list.reserve(qsizetype(count));
    // The status check ends the loop at the first text that fails to read, instead of appending
    // empty ones up to the count.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        list.append(std::move(text));
    }
}

// The length covers the body alone, not its own four bytes: a body of 258 bytes gets 00 00 01 02
// in front.
QByteArray withLength(const QByteArray& body)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), out.data());
    return out + body;
}

template <typename Write>
QByteArray encoded(Write write)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    write(out);
    return withLength(body);
}

template <typename T, typename Read>
std::optional<T> decoded(const QByteArray& bytes, Read read)
{
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    T value;
    read(in, value);
    // The status catches a message that is too short, atEnd() one with bytes left over.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return value;
}

} // namespace

QByteArray frame(const Request& r)
{
    return encoded([&](QDataStream& out) {
        putKind(out, r.kind);
        out << r.zone << r.text << r.from << r.to << r.addresses;
        put(out, r.taskId);
        out << r.exact;
        put(out, r.fields);
        out << r.now << r.uid;
    });
}

QByteArray frame(const Reply& r)
{
    // All fields go out whatever the kind, so replyFrom() can read one layout without looking at
    // the kind first.
    return encoded([&](QDataStream& out) {
        putKind(out, r.kind);
        put(out, r.event);
        out << r.series << r.note << r.parsed << r.hasSeries;
        put(out, r.text);
        putKind(out, r.removed);
        out << r.problem;
    });
}

std::optional<Request> requestFrom(const QByteArray& bytes)
{
    return decoded<Request>(bytes, [](QDataStream& in, Request& r) {
        getKind(in, r.kind);
        in >> r.zone >> r.text >> r.from >> r.to;
        get(in, r.addresses);
        get(in, r.taskId);
        in >> r.exact;
        get(in, r.fields);
        in >> r.now >> r.uid;
    });
}

std::optional<Reply> replyFrom(const QByteArray& bytes)
{
    return decoded<Reply>(bytes, [](QDataStream& in, Reply& r) {
        getKind(in, r.kind);
        get(in, r.event);
        in >> r.series >> r.note >> r.parsed >> r.hasSeries;
        get(in, r.text);
        getKind(in, r.removed);
        in >> r.problem;
    });
}

} // namespace moxiwell::calendarReader
