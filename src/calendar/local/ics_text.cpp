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

// The logical line as libical's parser hands it on: its last line feed (when the line holds
// more than it) and a carriage return before it dropped, then trailing white space, but never
// the line's first byte.
std::string_view trimmed(std::string_view buffer)
{
    std::size_t n = buffer.size();
    if (n > 1 && buffer[n - 1] == '\n') {
        --n;
        if (buffer[n - 1] == '\r')
            --n;
    }
    while (n > 1 && isSpace(buffer[n - 1]))
        --n;
    return buffer.substr(0, n);
}

// `buffer` is the logical line as LineReader gives it.
Line classify(std::string_view buffer)
{
    const std::string_view line = trimmed(buffer);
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

// Reads the text's logical lines as libical's parser reads them from a string: a UTF-8
// byte order mark at the start is passed over; a line ends at a line feed while one follows
// anywhere later in the text, else at a carriage return, which libical takes for a line feed
// (and which it puts in place of the 79th byte of a longer line: its reads are 79 bytes);
// a line that starts with a space or tab continues the one before when that one ended in a
// line feed and held more than the line feed alone (an empty line with a bare line feed is
// never continued, one with CR LF is). Nothing from the first NUL byte on is read.
class LineReader {
public:
    explicit LineReader(const QByteArray& text, qsizetype from = -1) : d_(text.constData())
    {
        const qsizetype nul = text.indexOf('\0');
        size_ = nul < 0 ? text.size() : nul;
        const void* lf = memrchr(d_, '\n', std::size_t(size_));
        lastLf_ = lf ? qsizetype(static_cast<const char*>(lf) - d_) : -1;
        const void* cr = memrchr(d_, '\r', std::size_t(size_));
        lastCr_ = cr ? qsizetype(static_cast<const char*>(cr) - d_) : -1;
        pos_ = from >= 0 ? from : text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    }

    [[nodiscard]] qsizetype size() const { return size_; }
    [[nodiscard]] qsizetype position() const { return pos_; }

    // The next logical line: where it starts, and its bytes as libical gathers them (its
    // physical lines joined, each fold taken out, its last line break still on, as a line
    // feed). False at the end.
    bool next(qsizetype* start, std::string* buffer)
    {
        if (pos_ >= size_)
            return false;
        *start = pos_;
        buffer->clear();
        appendPhysical(buffer, 0);
        while (pos_ < size_ && (d_[pos_] == ' ' || d_[pos_] == '\t') && buffer->size() > 1 &&
               buffer->back() == '\n') {
            buffer->pop_back();
            if (!buffer->empty() && buffer->back() == '\r')
                buffer->pop_back();
            appendPhysical(buffer, 1);
        }
        return true;
    }

private:
    // libical's read size: 79 bytes and the terminating NUL.
    static constexpr qsizetype chunk = 79;

    // Appends the physical line at the position, less its first `skip` bytes, and moves past it.
    void appendPhysical(std::string* buffer, qsizetype skip)
    {
        const qsizetype from = pos_;
        qsizetype end = size_;
        bool lastIsBreak = false; // its last byte is read as a line feed
        if (from <= lastLf_) {
            end = qsizetype(static_cast<const char*>(
                              std::memchr(d_ + from, '\n', std::size_t(size_ - from))) -
                          d_) +
                  1;
        } else if (lastCr_ >= from) {
            const void* cr =
                std::memchr(d_ + from, '\r', std::size_t(std::min(size_ - from, chunk)));
            end = cr ? qsizetype(static_cast<const char*>(cr) - d_) + 1 : from + chunk;
            lastIsBreak = true;
        }
        pos_ = end;
        if (from + skip >= end)
            return;
        buffer->append(d_ + from + skip, std::size_t(end - from - skip));
        if (lastIsBreak)
            buffer->back() = '\n';
    }

    const char* d_;
    qsizetype size_ = 0;
    qsizetype lastLf_ = -1;
    qsizetype lastCr_ = -1;
    qsizetype pos_ = 0;
};

// The scan; without `collect` the components are not kept and the scan ends at the first
// line that opens one too deep.
Structure scanText(const QByteArray& text, bool collect)
{
    Structure s;
    const char* const d = text.constData();
    s.firstNul = text.indexOf('\0');
    LineReader lines(text);

    std::vector<qsizetype> open; // the open components: their indices, else their BEGIN lines
    std::string buffer;
    qsizetype start = 0;
    while (lines.next(&start, &buffer)) {
        const qsizetype pos = lines.position();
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
                    {start, lines.size(), std::move(name), depth, open.empty() ? -1 : open.back()});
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

// The first `c` of the line as libical's parser looks for it: never at the first byte, not
// right after a backslash, and not between double quotes.
std::size_t separatorOf(std::string_view line, char c)
{
    bool quoted = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i - 1] == '\\')
            continue;
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == c)
            return i;
    }
    return std::string_view::npos;
}

// The name libical reads at the start of a logical line: up to its first ";" or ":",
// whichever comes first, trailing white space dropped; empty without either.
QByteArray nameOf(const std::string& buffer)
{
    const std::string_view line = trimmed(buffer);
    const std::size_t semicolon = separatorOf(line, ';');
    const std::size_t colon = separatorOf(line, ':');
    std::size_t end = std::min(semicolon, colon);
    if (end == std::string_view::npos)
        return {};
    while (end > 0 && isSpace(line[end - 1]))
        --end;
    return QByteArray(line.data(), qsizetype(end));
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

std::vector<ContentLine> ownLines(const QByteArray& text, const Structure& s, std::size_t index)
{
    const Component& c = s.components[index];
    LineReader lines(text, c.begin);
    std::vector<ContentLine> out;
    std::string buffer;
    qsizetype start = 0;
    int depth = 0; // of the sub-component under way
    while (start < c.end && lines.next(&start, &buffer)) {
        if (start >= c.end)
            break;
        const qsizetype end = lines.position();
        const Line::Kind kind = out.empty() ? Line::Kind::other : classify(buffer).kind;
        if (kind == Line::Kind::begin) {
            ++depth;
        } else if (kind == Line::Kind::end && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out.push_back({start, end, nameOf(buffer)});
            if (kind == Line::Kind::end)
                break;
        }
    }
    return out;
}

std::vector<ContentLine> linesNamed(const QByteArray& text, const QByteArray& name)
{
    LineReader lines(text);
    std::vector<ContentLine> out;
    std::string buffer;
    qsizetype start = 0;
    while (lines.next(&start, &buffer)) {
        QByteArray lineName = nameOf(buffer);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            out.push_back({start, lines.position(), std::move(lineName)});
    }
    return out;
}

QByteArray lineBreakAt(const QByteArray& text, qsizetype pos)
{
    const qsizetype nul = text.indexOf('\0');
    const qsizetype size = nul < 0 ? text.size() : nul;
    pos = std::clamp<qsizetype>(pos, 0, size);
    return std::memchr(text.constData() + pos, '\n', std::size_t(size - pos)) ? "\r\n" : "\r";
}

} // namespace moxiwell::icsText
