#pragma once
// The structure of .ics text read straight from its bytes, without libical: its content
// lines and the components their BEGIN and END lines make, each with its place in the text.
// Lines are cut and unfolded as libical's parser cuts and unfolds them (a leading UTF-8 byte
// order mark passed over, line feeds ending lines, and carriage returns where no line feed
// follows anywhere later in the text), so the components found are those libical would make
// of the same text. One plain loop: deep nesting costs no stack.

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace moxiwell::icsText {

// The deepest nesting that reaches libical (a top-level component is at depth 1): libical
// recurses once per level when it frees or writes a tree.
inline constexpr int maxNesting = 32;

// One component: from its BEGIN line to its END line.
struct Component {
    qsizetype begin = 0;   // the offset of its BEGIN line
    qsizetype end = 0;     // past the line break of its END line (the end of what was read
                           // for a component left open)
    QByteArray name{};     // as its BEGIN line gives it: unfolded, trailing white space dropped
    int depth = 1;         // 1 at top level
    qsizetype parent = -1; // the index of the component holding it, -1 at top level
    bool closed = false;   // its END line was read
};

// What scan() finds. Offsets are -1 for "none".
struct Structure {
    std::vector<Component> components{}; // in the order of their BEGIN lines
    // The first NUL byte: libical reads nothing from there on, and neither does scan().
    qsizetype firstNul = -1;
    // The first line outside the top-level components that holds more than white space
    // (libical passes over such lines without a word).
    qsizetype strayText = -1;
    // The first BEGIN or END line that does not pair up: an END with no component open or
    // naming another than the open one, a BEGIN or END with parameters, a BEGIN whose
    // component is still open at the end of the text.
    qsizetype badLine = -1;
    // The first BEGIN line that opens a component deeper than maxNesting.
    qsizetype tooDeep = -1;
    int deepest = 0; // the deepest nesting (0 without components)
};

// The text's structure, up to its first NUL byte.
[[nodiscard]] Structure scan(const QByteArray& text);

// How much of the text's beginning libical may be given: up to (not including) the first
// NUL byte, and up to the start of the first line that opens a component nested deeper than
// maxNesting.
[[nodiscard]] qsizetype readableLength(const QByteArray& text);

// One logical line of a component: its bytes (folds and line breaks included) and the name
// libical reads at its start ("BEGIN", "END", a property's name), as written.
struct ContentLine {
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray name{};
};

// The logical lines of component `index` of the text's structure that are its own: its
// BEGIN line first, its properties' lines and blank lines in their order, and its END line
// last (when it has one); the lines of its sub-components are left out.
[[nodiscard]] std::vector<ContentLine> ownLines(const QByteArray& text, const Structure& s,
                                                std::size_t index);

// The logical lines of the whole text whose name (as ContentLine gives it) is `name`, compared
// without regard to case, as libical compares property names.
[[nodiscard]] std::vector<ContentLine> linesNamed(const QByteArray& text, const QByteArray& name);

// The line break for text put in at `pos`: CR LF where a line feed follows, else a carriage
// return alone (the lines from `pos` on end so, and a line feed put in would join them into
// one for libical). Lines put in so leave the text's other lines as they were.
[[nodiscard]] QByteArray lineBreakAt(const QByteArray& text, qsizetype pos);

} // namespace moxiwell::icsText
