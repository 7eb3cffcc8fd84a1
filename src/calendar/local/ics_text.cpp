#include "calendar/local/ics_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace moxiwell::icsText {

namespace {

// White space as libical trims it off the ends of lines and names: iswspace() of a char,
// which is these six in every locale (a byte over 0x7F is a negative char, never space).
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool equalsAscii(std::string_view text, std::string_view word)
{
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(a) == lower(b);
           });
}

// Only spaces, tabs and line breaks.
bool blank(std::string_view bytes)
{
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// One logical line as libical's parser reads it.
struct Line {
    enum class Kind { other, begin, end } kind = Kind::other;
    bool parameters = false; // "BEGIN;…": libical takes what follows the ";" for the name
    std::string_view value{};
};

// `buffer` is the logical line as libical gathers it: its physical lines joined, each fold
// (line break and the space or tab after it) taken out, the last line break still on.
Line classify(std::string_view buffer)
{
    // libical drops the last line feed (when the line holds more than it) and a carriage
    // return before it, then trailing white space, but never the line's first byte.
    std::size_t n = buffer.size();
    if (n > 1 && buffer[n - 1] == '\n') {
        --n;
        if (buffer[n - 1] == '\r')
            --n;
    }
    while (n > 1 && isSpace(buffer[n - 1]))
        --n;
    const std::string_view line = buffer.substr(0, n);
    if (line.find_first_not_of(" \t\n") == std::string_view::npos)
        return {}; // a blank line, passed over
    // The name runs up to the first ":" or ";", white space after it dropped. (libical skips
    // separators inside quotes or after a backslash; a name with those is neither BEGIN nor
    // END either way.)
    const std::size_t separator = line.find_first_of(":;");
    if (separator == std::string_view::npos)
        return {};
    std::string_view name = line.substr(0, separator);
    while (!name.empty() && isSpace(name.back()))
        name.remove_suffix(1);
    Line out;
    if (equalsAscii(name, "BEGIN"))
        out.kind = Line::Kind::begin;
    else if (equalsAscii(name, "END"))
        out.kind = Line::Kind::end;
    else
        return {};
    out.parameters = line[separator] == ';';
    out.value = line.substr(separator + 1);
    return out;
}

// The scan; without `collect` the components are not kept and the scan ends at the first
// line that opens one too deep.
Structure scanText(const QByteArray& text, bool collect)
{
    Structure s;
    const char* const d = text.constData();
    s.firstNul = text.indexOf('\0');
    const qsizetype size = s.firstNul < 0 ? text.size() : s.firstNul;
    // The end of the physical line that starts at `from`: past its line feed.
    const auto lineEnd = [&](qsizetype from) {
        const void* lf = std::memchr(d + from, '\n', std::size_t(size - from));
        return lf ? qsizetype(static_cast<const char*>(lf) - d) + 1 : size;
    };

    std::vector<qsizetype> open; // the open components: their indices, else their BEGIN lines
    std::string buffer;
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype start = pos;
        pos = lineEnd(start);
        buffer.assign(d + start, std::size_t(pos - start));
        // A line that starts with a space or tab continues the one before when that one
        // ended in a line feed and held more than the line feed alone (libical's rule: an
        // empty line with a bare line feed is never continued, one with CR LF is).
        while (pos < size && (d[pos] == ' ' || d[pos] == '\t') && buffer.size() > 1 &&
               buffer.back() == '\n') {
            buffer.pop_back();
            if (!buffer.empty() && buffer.back() == '\r')
                buffer.pop_back();
            const qsizetype next = lineEnd(pos);
            buffer.append(d + pos + 1, std::size_t(next - pos - 1));
            pos = next;
        }

        const Line line = classify(buffer);
        if (line.kind == Line::Kind::begin) {
            const int depth = int(open.size()) + 1;
            s.deepest = std::max(s.deepest, depth);
            if (line.parameters && s.badLine < 0)
                s.badLine = start;
            if (depth > maxNesting && s.tooDeep < 0) {
                s.tooDeep = start;
                if (!collect)
                    return s;
            }
            if (collect) {
                QByteArray name(line.value.data(), qsizetype(line.value.size()));
                s.components.push_back(
                    {start, size, std::move(name), depth, open.empty() ? -1 : open.back()});
                open.push_back(qsizetype(s.components.size()) - 1);
            } else {
                open.push_back(start);
            }
        } else if (line.kind == Line::Kind::end) {
            // libical closes the open component whatever the END names; one with none open
            // it passes over.
            if (open.empty()) {
                if (s.badLine < 0)
                    s.badLine = start;
                continue;
            }
            if (collect) {
                Component& c = s.components[std::size_t(open.back())];
                c.end = pos;
                c.closed = true;
                if (s.badLine < 0 &&
                    (line.parameters ||
                     !equalsAscii(line.value, std::string_view(c.name.constData(), c.name.size()))))
                    s.badLine = start;
            } else if (line.parameters && s.badLine < 0) {
                s.badLine = start;
            }
            open.pop_back();
        } else if (open.empty() && s.strayText < 0 &&
                   !blank(std::string_view(d + start, std::size_t(pos - start)))) {
            s.strayText = start;
        }
    }
    if (!open.empty() && s.badLine < 0)
        s.badLine = collect ? s.components[std::size_t(open.front())].begin : open.front();
    return s;
}

} // namespace

Structure scan(const QByteArray& text)
{
    return scanText(text, true);
}

qsizetype readableLength(const QByteArray& text)
{
    const Structure s = scanText(text, false);
    if (s.tooDeep >= 0)
        return s.tooDeep;
    return s.firstNul >= 0 ? s.firstNul : text.size();
}

} // namespace moxiwell::icsText
