/*
 * Splits UTF-16 text into user-perceived characters and replaces lone surrogates. firstCharacters
 * counts the boundaries that characterBreaks marks; the latter reuses one ICU iterator per thread,
 * so it must detach the iterator from the text before returning.
 */
#include "model/characters.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace moxiwell {

QBitArray characterBreaks(const QString& s)
{
    // One bit more than the length, because both ends are boundaries; for empty text they are the
    // same bit.
    QBitArray breaks(s.size() + 1);
    breaks.setBit(0);
    breaks.setBit(s.size());
    if (s.size() < 2)
        return breaks;
    // An iterator holds a text and a position, so threads cannot share one.
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    if (!iterator) { // no break data: every code point is a character
        for (qsizetype i = 1; i < s.size(); ++i)
            if (!(s[i].isLowSurrogate() && s[i - 1].isHighSurrogate()))
                breaks.setBit(i);
        return breaks;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Opens the string in place without copying, so s must outlive the iteration; positions are
    // UTF-16 offsets and index the bits directly.
    UText* text = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(s.utf16()), s.size(),
                                   &status);
    iterator->setText(text, status);
    for (int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next())
        breaks.setBit(p);
    // The iterator keeps no reference past this point.
    iterator->setText(icu::UnicodeString());
    utext_close(text);
    return breaks;
}

QString firstCharacters(const QString& s, qsizetype count)
{
    if (count <= 0)
        return {};
    if (s.size() <= count) // every character holds at least one code unit
        return s;
    const QBitArray breaks = characterBreaks(s);
    qsizetype seen = 0;
    // Bit 0 ends no character, so counting starts at 1. For "e", U+0301, "x" and a count of 1, the
    // first set bit is 2, keeping the accent.
    for (qsizetype i = 1; i <= s.size(); ++i)
        if (breaks.testBit(i) && ++seen == count)
            return s.left(i);
    return s;
}

QString wellFormed(const QString& s)
{
    if (s.isValidUtf16())
        return s;
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Stepping over a whole pair keeps its low half from being taken as unpaired.
        if (out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (out.at(i).isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace moxiwell
