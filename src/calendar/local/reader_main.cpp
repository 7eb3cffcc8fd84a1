// moxiwell-calendar-reader: the local calendar store's file reader. It reads requests on its
// standard input and answers on its standard output (calendar/local/reader_protocol.h), one
// request at a time, until its input ends. The store starts it, bounds the time each file
// may take and stops it when a file overruns; here its memory is bounded and it ends with
// the thread that started it.

#include "calendar/local/ics_reader.h"
#include "calendar/local/ics_text.h"
#include "calendar/local/ics_writer.h"
#include "calendar/local/reader_protocol.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QHash>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace moxiwell;
using namespace moxiwell::calendarReader;

namespace {

// The memory the reader may take for its data (heap and private mappings): a file of 4 MiB
// parses into far less, so reaching it means a file that would take without bound.
constexpr rlim_t maxData = rlim_t(256) * 1024 * 1024;

bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void writeAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1); // the store has gone
        data += n;
        left -= size_t(n);
    }
}

void send(const Reply& reply)
{
    writeAll(frame(reply));
}

void note(const QString& text)
{
    Reply r;
    r.kind = Reply::Kind::Note;
    r.note = text;
    send(r);
}

// The calendars of the zones asked for, made once each.
const Calendar& calendarOf(const QString& zone)
{
    static QHash<QString, std::shared_ptr<Calendar>> made;
    std::shared_ptr<Calendar>& c = made[zone];
    if (!c)
        c = std::make_shared<Calendar>(zone);
    return *c;
}

// The part of the text libical is given. Where the text must be cut short (at a NUL byte,
// where libical stops, or where components nest too deep for it), the component under way
// in the calendar object at the cut is left out whole, from its BEGIN line, and the calendar
// object is closed there: libical reads the events before the cut, and none half. `length`:
// icsText::readableLength() of the text.
QByteArray readableText(const QByteArray& text, qsizetype length)
{
    if (length == text.size())
        return text;
    QByteArray kept = text.left(length);
    QByteArray closing;
    for (const icsText::Component& c : icsText::scan(kept).components) {
        if (c.closed)
            continue;
        if (c.depth == 1)
            closing = "END:" + c.name;
        else if (c.depth == 2)
            kept.truncate(c.begin);
    }
    if (closing.isEmpty())
        return kept;
    // The lines added end as the text's last lines do, which keeps those lines as they were.
    const QByteArray lineBreak = icsText::lineBreakAt(kept, kept.size());
    if (!kept.isEmpty() && !kept.endsWith('\n') && !kept.endsWith(lineBreak))
        kept += lineBreak;
    return kept + closing + lineBreak;
}

void read(const Request& request, const std::shared_ptr<IcsZones>& zones)
{
    const Calendar& calendar = calendarOf(request.zone);
    const qsizetype readable = icsText::readableLength(request.text);
    const QByteArray text = readableText(request.text, readable);
    if (readable < request.text.size())
        note(QStringLiteral("it is read up to byte %1: a NUL byte or components nested deeper "
                            "than %2 levels follow, and the event under way there is left out")
                 .arg(readable)
                 .arg(icsText::maxNesting));
    // Single events go out as they are read: if the file overruns later, they are kept.
    const IcsFile file = IcsFile::parse(text, calendar, zones, [&](const IcsFile::Event& e) {
        if (e.series)
            return;
        Reply r;
        r.kind = Reply::Kind::Event;
        r.event = IcsFile::localEvent(e, request.addresses);
        send(r);
    });
    for (const QString& problem : file.problems())
        note(problem);
    QStringList cut;
    if (file.parsed()) {
        file.seriesOccurrences(request.from, request.to, calendar, request.addresses,
                               [](LocalEvent&& event) {
                                   Reply r;
                                   r.kind = Reply::Kind::Event;
                                   r.series = true;
                                   r.event = std::move(event);
                                   send(r);
                               },
                               &cut);
    }
    for (const QString& what : std::as_const(cut))
        note(what);
    Reply done;
    done.parsed = file.parsed();
    done.hasSeries = file.hasSeries();
    send(done);
}

Reply answer(const Request& request)
{
    const Calendar& calendar = calendarOf(request.zone);
    Reply done;
    switch (request.kind) {
    case Request::Kind::Update:
        done.text = updatedEventText(request.text, request.taskId.value_or(QString()),
                                     request.exact, request.fields, request.now, calendar,
                                     &done.problem);
        break;
    case Request::Kind::Remove: {
        RemovedEvents rest = withoutOwnEvents(request.text, request.taskId);
        done.removed = rest.kind;
        done.text = std::move(rest.text);
        done.problem = std::move(rest.problem);
        break;
    }
    case Request::Kind::Create:
        done.text = newEventText(request.fields, request.uid, request.now, calendar);
        break;
    case Request::Kind::Read:
        break;
    }
    return done;
}

void limitMyself()
{
    // Ends when the thread that started it ends (the store has gone), and never writes a
    // core file of a file that crashed it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        _exit(1);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves its shadow memory as data: a limit would stop it at start.
    const rlimit data{maxData, maxData};
    setrlimit(RLIMIT_DATA, &data);
#endif
}

} // namespace

int main()
{
    limitMyself();
    const std::shared_ptr<IcsZones> zones = newIcsZones();
    send(Reply{}); // ready
    for (;;) {
        char length[4];
        if (!readAll(STDIN_FILENO, length, sizeof length))
            return 0; // the store is done
        const quint32 size = qFromBigEndian<quint32>(length);
        if (size > maxMessage)
            return 1;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (!readAll(STDIN_FILENO, bytes.data(), size))
            return 1;
        const std::optional<Request> request = requestFrom(bytes);
        if (!request)
            return 1;
        if (request->kind == Request::Kind::Read)
            read(*request, zones);
        else
            send(answer(*request));
    }
}
