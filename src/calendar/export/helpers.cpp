/*
 * Computes local day boundaries and day keys, hashes ids, writes and reads task links, and puts
 * titles into the form calendar files keep. The link writer and both readers share one text form:
 * taskLinkText encodes the id, findTaskLink stops at the first match in a string, and
 * forEachTaskLink scans raw bytes and hands each link to a callback. Day arithmetic is left to the
 * Calendar passed in, so results follow its time zone.
 */
#include "calendar/export/helpers.h"

#include "model/records.h"

#include <QRegularExpression>

#include <algorithm>

namespace moxiwell::CalendarExport {

Window window(qint64 now, int days, const Calendar& calendar)
{
    // With days = 7 on the 10th of March, this runs from the start of the 9th to the start of the
    // 17th, so the 16th is the last day inside.
    return {calendar.startOfDayAfter(now, -1), calendar.startOfDayAfter(now, days)};
}

qint64 endOfDay(qint64 ms, const Calendar& calendar)
{
    return dateOnlyDue(ms, calendar);
}

QString dayKey(qint64 ms, const Calendar& calendar)
{
    const DateFields f = calendar.fields(ms);
    return QString::asprintf("%04d-%02d-%02d", f.year, f.month, f.day);
}

QString hashId(const QString& text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise extend its
        // sign and flip the upper bits of h.
        h ^= static_cast<unsigned char>(byte);
        h *= 0x100000001b3ULL;
    }
    return QString::number(h, 16);
}

bool hasTime(qint64 ms, const Calendar& calendar)
{
    return moxiwell::hasTime(ms, calendar);
}

QString taskLinkText(const QString& taskId, qint64 v)
{
    return QStringLiteral("moxiwell://task/")
        + QString::fromLatin1(taskId.toUtf8().toPercentEncoding(QByteArray(), ".~"))
        + QStringLiteral("?v=") + QString::number(v);
}

std::optional<TaskLink> findTaskLink(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("moxiwell://task/([^?\\s]+)\\?v=(-?[0-9]+)"));
    if (!text.contains(QLatin1String("moxiwell://task/")))
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern accepts a run of digits of any length, so the range is checked here:
    // 9223372036854775808 is one too large and gives no link.
    const qint64 v = match.captured(2).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return TaskLink{QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).toUtf8())), v};
}

void forEachTaskLink(QByteArrayView bytes, const std::function<bool(TaskLink&&)>& each)
{
    static constexpr QByteArrayView start("moxiwell://task/");
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // The search resumes one byte after the last start, so a rejected candidate cannot hide a link
    // that begins inside it.
    for (qsizetype at = bytes.indexOf(start); at >= 0; at = bytes.indexOf(start, at + 1)) {
        qsizetype i = at + start.size();
        const qsizetype id = i;
        while (i < bytes.size() && bytes[i] != '?' && !space(bytes[i]))
            ++i;
        // An empty id is skipped. When the id ran to the end of the bytes, i equals the size and
        // sliced gives an empty view, which fails the test.
        if (i == id || !bytes.sliced(i).startsWith("?v="))
            continue;
        const qsizetype digits = i + 3;
        // A "-" with no digit after it passes this step, but the conversion below refuses it.
        qsizetype end = digits < bytes.size() && bytes[digits] == '-' ? digits + 1 : digits;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        bool ok = false;
        const qint64 v = bytes.sliced(digits, end - digits).toLongLong(&ok);
        if (!ok)
            continue;
        if (!each(TaskLink{QString::fromUtf8(QByteArray::fromPercentEncoding(
                               bytes.sliced(id, i - id).toByteArray())),
                           v}))
            return;
    }
}

QString eventTitle(const QString& title)
{
    // Most titles are kept as they are: nothing to do when no character needs a look.
    const auto plain = [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() != 0x7F && !c.isSurrogate();
    };
    if (std::all_of(title.cbegin(), title.cend(), plain)
        && (title.isEmpty() || (!title.front().isSpace() && !title.back().isSpace())))
        return title;
    // Through UTF-8 and back: a lone surrogate becomes what the written file holds.
    QString out = QString::fromUtf8(title.toUtf8());
    // A carriage return goes too, so "a\r\nb" becomes "a\nb".
    out.removeIf([](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7F;
    });
    // Trimming comes last because removing a control character can leave a space at the end.
    return out.trimmed();
}

} // namespace moxiwell::CalendarExport
