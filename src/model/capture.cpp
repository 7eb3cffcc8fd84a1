#include "model/capture.h"

#include "model/calendar.h"
#include "model/characters.h"

#include <QHash>
#include <QBitArray>

namespace moxiwell {

namespace {

const QHash<QString, int>& dayWords()
{
    static const QHash<QString, int> table{
        {QStringLiteral("сьогодні"), 0},
        {QStringLiteral("today"), 0},
        {QStringLiteral("завтра"), 1},
        {QStringLiteral("tomorrow"), 1},
        {QStringLiteral("післязавтра"), 2},
    };
    return table;
}

// A base-10 integer: an optional sign, then ASCII digits only.
std::optional<qint64> readInt(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i >= s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 1'000'000'000) // far beyond any hour, day or month
            return std::nullopt;
    }
    return negative ? -value : value;
}

// Whether "#" is a character of its own at the start of the word. Only a code point that
// joins the one before it (a combining or spacing mark, a joiner, from U+0300 on) can make
// "#" part of a longer character, so the break iterator is asked only then.
bool startsWithLoneHash(const QString& word)
{
    return word.size() > 1 && (word[1].unicode() < 0x300 || characterBreaks(word).testBit(1));
}

bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

std::optional<int> Capture::dayWordOffset(const QString& lowered)
{
    const auto it = dayWords().constFind(lowered);
    if (it == dayWords().constEnd())
        return std::nullopt;
    return *it;
}

bool Capture::isTimeWord(const QString& lowered)
{
    return lowered == u"о" || lowered == u"об" || lowered == u"at";
}

QList<QString> Capture::words(const QString& text)
{
    QList<QString> out;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Every Unicode white-space character lies in the BMP.
        if (text[i].isSpace()) {
            if (start >= 0)
                out.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        out.append(text.mid(start));
    return out;
}

std::optional<Capture::HourMinute> Capture::parseTime(const QString& word)
{
    const QList<QStringView> pieces =
        QStringView(word).split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2 || pieces[1].size() != 2)
        return std::nullopt;
    const auto hour = readInt(pieces[0]);
    const auto minute = readInt(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    return HourMinute{static_cast<int>(*hour), static_cast<int>(*minute)};
}

std::optional<Capture::DayMonth> Capture::parseDayMonth(const QString& word)
{
    const QList<QStringView> pieces = QStringView(word).split(u'.', Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0].isEmpty() || pieces[1].isEmpty())
        return std::nullopt;
    const auto day = readInt(pieces[0]);
    const auto month = readInt(pieces[1]);
    if (!day || !month || *day < 1 || *day > 31 || *month < 1 || *month > 12)
        return std::nullopt;
    return DayMonth{static_cast<int>(*day), static_cast<int>(*month)};
}

namespace {

// A name or tag in the form the tag comparison works on: canonically equivalent spellings
// become the same code units.
QString comparable(const QString& s)
{
    return isAscii(s) ? s : s.normalized(QString::NormalizationForm_C);
}

// A category name in the form tags are compared with, and its character boundaries.
struct NameForm {
    QString text;
    QBitArray breaks;
};

// The name starts with the tag as characters when it starts with it as code units (both
// in NFC) and the cut falls on a character boundary of the name, so "q" is no prefix of
// "q" plus a combining mark. (The name's boundaries before the cut are the tag's own: a
// break depends only on the text before it and the one code point after it.)
bool comparablePrefix(const QString& tag, const NameForm& name)
{
    if (tag.isEmpty())
        return true;
    // The first code unit settles most names at once.
    return name.text.size() >= tag.size() && name.text.front() == tag.front()
        && QStringView(name.text).startsWith(tag) && name.breaks.testBit(tag.size());
}

NameForm nameForm(const QString& lowered)
{
    NameForm form{comparable(lowered), {}};
    form.breaks = characterBreaks(form.text);
    return form;
}

// The category names lowered, in comparable form, with their boundaries. The parser runs on
// every keystroke against the same list, so the last list's forms are kept and reused while
// the names are unchanged.
const QList<NameForm>& comparableNames(const QList<Project>& projects)
{
    thread_local QList<QString> raw;
    thread_local QList<NameForm> forms;
    bool same = raw.size() == projects.size();
    for (qsizetype k = 0; same && k < projects.size(); ++k) {
        // The same shared text needs no comparison.
        same = (raw[k].constData() == projects[k].name.constData()
                && raw[k].size() == projects[k].name.size())
            || raw[k] == projects[k].name;
    }
    if (!same) {
        raw.clear();
        forms.clear();
        for (const Project& p : projects) {
            raw.append(p.name);
            forms.append(nameForm(p.name.toLower()));
        }
    }
    return forms;
}

} // namespace

bool Capture::hasPrefix(const QString& tag, const QString& name)
{
    return comparablePrefix(comparable(tag), nameForm(name));
}

Capture Capture::parse(const QString& text, const QList<Project>& projects, qint64 now,
                       const Calendar& calendar)
{
    const QList<QString> ws = words(text);

    std::optional<int> dayOffset;
    std::optional<DayMonth> dayMonth;
    std::optional<HourMinute> time;
    std::optional<QString> projectId;
    int priority = rawValue(Priority::Normal);
    QList<QString> titleWords;
    const QList<NameForm>* names = nullptr;
    for (qsizetype i = 0; i < ws.size(); ++i) {
        const QString& word = ws[i];
        const QString lowered = word.toLower();

        if (const auto offset = dayWordOffset(lowered)) {
            dayOffset = offset;
            continue;
        }
        if (word == u"!") {
            priority = rawValue(Priority::High);
            continue;
        }
        if (const auto t = parseTime(lowered)) {
            time = t;
            continue;
        }
        if (isTimeWord(lowered) && i + 1 < ws.size()) {
            const auto hour = readInt(ws[i + 1]);
            if (hour && *hour >= 0 && *hour <= 23) {
                time = HourMinute{static_cast<int>(*hour), 0};
                ++i;
                continue;
            }
        }
        if (const auto dm = parseDayMonth(lowered)) {
            dayMonth = dm;
            continue;
        }
        // The first character must be "#" itself, not "#" carrying a combining mark, and
        // another character must follow it.
        if (lowered.size() > 1 && lowered.startsWith(u'#') && !projects.isEmpty()
            && startsWithLoneHash(lowered)) {
            const QString tag = comparable(lowered.mid(1));
            if (!names)
                names = &comparableNames(projects); // once per line, on its first tag
            bool matched = false;
            for (qsizetype k = 0; k < projects.size(); ++k) {
                if (comparablePrefix(tag, (*names)[k])) {
                    projectId = projects[k].id;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        titleWords.append(word);
    }

    Capture c;
    c.title = titleWords.join(QLatin1Char(' '));
    c.priority = priority;
    c.projectId = projectId;

    const qint64 today = calendar.startOfDay(now);
    std::optional<qint64> baseDay;
    if (dayMonth) {
        const int year = calendar.fields(now).year;
        qint64 date = calendar.dateFromYmd(year, dayMonth->month, dayMonth->day);
        if (date < today)
            date = calendar.addYears(date, 1);
        baseDay = date;
    } else if (dayOffset) {
        baseDay = calendar.addDays(today, *dayOffset);
    }

    if (!time) {
        if (baseDay)
            c.dueAt = calendar.setTime(*baseDay, 9, 0, 0);
    } else {
        const qint64 day = baseDay.value_or(today);
        qint64 candidate = calendar.setTime(day, time->hour, time->minute, 0);
        // Tomorrow gets the typed time afresh: today's copy may have been moved out of a
        // skipped hour that tomorrow has.
        if (!baseDay && candidate <= now)
            candidate = calendar.setTime(calendar.startOfNextDay(today), time->hour,
                                         time->minute, 0);
        c.dueAt = candidate;
        c.remindBefore = 0;
    }
    return c;
}

TaskItem Capture::applied(TaskItem draft) const
{
    draft.title = title;
    if (dueAt) {
        draft.dueAt = dueAt;
        draft.remindBefore = remindBefore;
    }
    if (projectId)
        draft.projectId = projectId;
    if (priority == rawValue(Priority::High))
        draft.priority = Priority::High;
    return draft;
}

} // namespace moxiwell
