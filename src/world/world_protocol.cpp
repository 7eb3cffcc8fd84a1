#include "world/world_protocol.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <charconv>

#include <cmath>
#include <numbers>

namespace moxiwell {

QString worldPageUrl(double topInset, bool check)
{
    const double whole = std::isfinite(topInset) ? std::trunc(topInset) : 0;
    QString url = QStringLiteral("orbel://world/index.html?top=")
        + QString::number(static_cast<qint64>(std::clamp(whole, -1e15, 1e15)));
    if (check)
        url += QStringLiteral("&check");
    return url;
}

std::optional<QString> scriptNumber(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Plain decimals in the everyday range; an exponent only for the very large and the very
    // small ("1e+16", "1e-05"), which scripts read the same.
    const double magnitude = std::fabs(value);
    const bool plain = value == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
    if (plain && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QString> zoomCall(double magnification)
{
    const auto number = scriptNumber(magnification + 1);
    if (!number)
        return std::nullopt;
    return QStringLiteral("orbel.zoom(") + *number + QLatin1Char(')');
}

std::optional<QString> turnCall(double degreesCounterClockwise)
{
    const auto number = scriptNumber(-degreesCounterClockwise * std::numbers::pi / 180);
    if (!number)
        return std::nullopt;
    return QStringLiteral("orbel.turn(") + *number + QLatin1Char(')');
}

void appendJsonString(QString& out, QStringView text)
{
    static const char16_t hex[] = u"0123456789abcdef";
    out += QLatin1Char('"');
    qsizetype plain = 0; // the start of the run of characters written as they are
    const auto flush = [&](qsizetype end) {
        out += text.mid(plain, end - plain);
        plain = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != 0x2028 && c != 0x2029
            && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        flush(i);
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default: {
            const char16_t code = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
            const char16_t escaped[] = {u'\\', u'u', hex[code >> 12], hex[(code >> 8) & 15],
                                        hex[(code >> 4) & 15], hex[code & 15]};
            out += QStringView(escaped, 6);
        }
        }
    }
    flush(text.size());
    out += QLatin1Char('"');
}

void appendJsonInteger(QString& out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += QLatin1StringView(digits, end - digits);
}

void appendJson(QString& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            out += QLatin1String("null");
        else if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            appendJsonInteger(out, static_cast<qint64>(d));
        else
            out += QString::number(d, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QJsonValue::String:
        appendJsonString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const QJsonValue& item : value.toArray()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendJson(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        out += QLatin1Char('{');
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out += QLatin1Char(',');
            appendJsonString(out, it.key());
            out += QLatin1Char(':');
            appendJson(out, it.value());
        }
        out += QLatin1Char('}');
        break;
    }
    default:
        out += QLatin1String("null");
    }
}

int jsonDepth(const QJsonValue& value, int limit)
{
    if (!value.isArray() && !value.isObject())
        return 0;
    if (limit <= 0)
        return 1;
    int deepest = 0;
    const auto visit = [&](const QJsonValue& item) {
        deepest = std::max(deepest, jsonDepth(item, limit - 1));
        return deepest < limit;
    };
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            if (!visit(item))
                break;
        }
    } else {
        for (const QJsonValue& item : value.toObject()) {
            if (!visit(item))
                break;
        }
    }
    return 1 + deepest;
}

QString escapeControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control) {
            out.append(c);
            continue;
        }
        switch (c.unicode()) {
        case '\n':
            out.append(QStringLiteral("\\n"));
            break;
        case '\r':
            out.append(QStringLiteral("\\r"));
            break;
        case '\t':
            out.append(QStringLiteral("\\t"));
            break;
        default:
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        }
    }
    return out;
}

} // namespace moxiwell
