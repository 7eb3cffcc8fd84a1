#include "calendar/records/json_read.h"

#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace moxiwell::json {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One JSON number, read exactly from its text: the value as a decimal integer text ("-12",
// "0") when it is a whole number within the signed 64-bit range, else none (a fraction, or a
// value beyond 64 bits, also one beyond a double's range). `token` must be a JSON number.
std::optional<QByteArray> wholeNumber(QByteArrayView token)
{
    qsizetype i = 0;
    const bool negative = token[0] == '-';
    if (negative)
        ++i;
    QByteArray digits; // integer and fraction digits, without the point
    qint64 scale = 0;  // the value is digits × 10^scale
    for (; i < token.size() && isDigit(token[i]); ++i)
        digits += token[i];
    if (i < token.size() && token[i] == '.') {
        for (++i; i < token.size() && isDigit(token[i]); ++i) {
            digits += token[i];
            --scale;
        }
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool minus = false;
        if (token[i] == '+' || token[i] == '-')
            minus = token[i++] == '-';
        // Saturated far beyond any text's length, so the decisions below stay exact.
        constexpr qint64 cap = qint64(1) << 50;
        qint64 exponent = 0;
        for (; i < token.size(); ++i)
            exponent = std::min(cap, exponent * 10 + (token[i] - '0'));
        scale += minus ? -exponent : exponent;
    }
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        return QByteArray("0");
    while (digits.endsWith('0')) {
        digits.chop(1);
        ++scale;
    }
    if (scale < 0)
        return std::nullopt; // a fraction
    constexpr qsizetype limitDigits = 19; // 9223372036854775807
    if (digits.size() + scale > limitDigits)
        return std::nullopt;
    digits += QByteArray(qsizetype(scale), '0');
    const QByteArray limit = negative ? "9223372036854775808" : "9223372036854775807";
    if (digits.size() == limitDigits && digits > limit)
        return std::nullopt;
    return negative ? '-' + digits : digits;
}

// The length of the number at the start of `text` in every form Qt's parser reads as one,
// or 0 when none starts there: JSON's numbers, and also a point with no digits after it
// ("1.", "1.e5") or none before it (".5", "-.5"):
// -?(0|[1-9][0-9]*)?(\.[0-9]*)?([eE][+-]?[0-9]+)? with at least one digit before the exponent.
qsizetype numberLength(QByteArrayView text)
{
    qsizetype i = 0;
    const auto digitsFrom = [&](qsizetype at) {
        qsizetype end = at;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        return end;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    qsizetype digits = 0;
    if (i < text.size() && text[i] == '0') {
        ++i;
        digits = 1;
    } else {
        const qsizetype end = digitsFrom(i);
        digits = end - i;
        i = end;
    }
    if (i < text.size() && text[i] == '.') {
        const qsizetype end = digitsFrom(i + 1);
        digits += end - (i + 1);
        i = end;
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype at = i + 1;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const qsizetype end = digitsFrom(at);
        if (end == at)
            return 0;
        i = end;
    }
    return i;
}

// The text with every number outside strings written as the records read numbers: a whole
// number within 64 bits as its plain decimal, any other as null. Qt's parser would refuse the
// whole text for a number beyond a double's range, and reads a number just beyond 64 bits as
// the nearest double (-9223372036854775809 as -2^63); so no number reaches it. Anything that
// is not a well-formed number is left for the parser to judge.
QByteArray exactNumbers(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    const QByteArrayView all(text);
    qsizetype i = 0;
    while (i < all.size()) {
        const char c = all[i];
        if (c == '"') {
            // A string, copied whole: up to the quote that no backslash escapes.
            qsizetype end = i + 1;
            while (end < all.size() && all[end] != '"')
                end += all[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, all.size());
            out += all.sliced(i, end - i);
            i = end;
            continue;
        }
        if (c == '-' || c == '.' || isDigit(c)) {
            // The whole run of number characters must be one number, else it is left as is.
            qsizetype run = i;
            while (run < all.size()
                   && (isDigit(all[run]) || all[run] == '-' || all[run] == '+' || all[run] == '.'
                       || all[run] == 'e' || all[run] == 'E'))
                ++run;
            const QByteArrayView token = all.sliced(i, run - i);
            if (numberLength(token) == token.size())
                out += wholeNumber(token).value_or(QByteArray("null"));
            else
                out += token;
            i = run;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

std::optional<QString> string(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> boolean(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> integer(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return std::nullopt;
    // toInteger gives its fallback for a fraction or a value outside 64 bits; two different
    // fallbacks tell that apart from a real value equal to one of them.
    const qint64 a = v.toInteger(0);
    if (a != v.toInteger(1))
        return std::nullopt;
    return a;
}

std::optional<QJsonArray> array(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(exactNumbers(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

} // namespace moxiwell::json
