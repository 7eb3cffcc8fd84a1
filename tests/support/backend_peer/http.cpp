/*
 * Turns the raw parts of a request into plain values and builds the JSON bodies of error replies,
 * keeping no state between calls. splitTarget cuts a target into path and items first and has
 * decodeQueryPart decode each name and value afterwards, so an escaped "&" or "=" remains data.
 */
#include "http.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>

namespace moxiwell::peer {

namespace {

// Keeps the key in the reply with a null value when there is nothing to say.
QJsonValue textOrNull(const std::string& text)
{
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

// -1 marks a character that is no hex digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// A missing item and one with an empty value look the same to the caller.
std::string Request::param(const std::string& name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

Reply restError(int status, const std::string& code, const std::string& message,
                const std::string& details, const std::string& hint)
{
    const QJsonObject body{{"code", QString::fromStdString(code)},
                           {"details", textOrNull(details)},
                           {"hint", textOrNull(hint)},
                           {"message", QString::fromStdString(message)}};
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()};
}

// "code" repeats the HTTP status as a number here, while restError puts a text code there.
Reply authError(int status, const std::string& errorCode, const std::string& message)
{
    const QJsonObject body{{"code", status},
                           {"error_code", QString::fromStdString(errorCode)},
                           {"msg", QString::fromStdString(message)}};
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()};
}

std::string decodeQueryPart(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
                   && hexValue(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign, and the index skips both digits. A broken
            // escape such as "%4" or "%zz" is kept as it stands.
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void splitTarget(const std::string& target, std::string& path,
                 std::vector<std::pair<std::string, std::string>>& query)
{
    const size_t mark = target.find('?');
    // Without a "?" the position is npos and the whole target is the path. The path stays
    // undecoded.
    path = target.substr(0, mark);
    query.clear();
    if (mark == std::string::npos)
        return;
    const std::string text = target.substr(mark + 1);
    size_t start = 0;
    // Empty items are dropped: "a=1&&b" gives a with "1" and b with "". The last step sets start
    // past the end of the text, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            // Only the first "=" separates: "x=eq.a=b" is x with the value "eq.a=b".
            const size_t equals = item.find('=');
            query.emplace_back(decodeQueryPart(item.substr(0, equals)),
                               equals == std::string::npos
                                   ? std::string()
                                   : decodeQueryPart(item.substr(equals + 1)));
        }
        start = end + 1;
    }
}

std::string bearerToken(const std::string& authorization)
{
    // The scheme matches in either case and includes its blank, so "Bearer " with nothing after it
    // counts as no token.
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size())
        return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != scheme[i])
            return {};
    return authorization.substr(scheme.size());
}

} // namespace moxiwell::peer
