/*
 * Implements a cursor over a text that never changes, with positions from 0 (before the first
 * character) to Length+1 (after the last). Moves go through SetPosition, so the position stays in
 * that range. Reads outside the text give the null character, which the matching methods treat as
 * no match. Text matching uses the compare mode fixed at construction.
 */
#include "TPureStringCursor.h"

#include "PureFormat.h"
#include "TPureString.h"

#include <algorithm>

TPureStringCursor::TPureStringCursor(QString text, TPureStringCompareMode mode)
    : fAnalyzedString(std::move(text))
    , fCompareMode(mode) {}

void TPureStringCursor::SetPosition(int position) noexcept {
    // For an empty text the range is 0 to 1, so Bof and Eof are one step apart.
    fPosition = std::clamp(position, 0, Length() + 1);
}

QChar TPureStringCursor::CharAt(int position) const noexcept {
    if (position < 1 || position > Length())
        return PureNullChar;
    return fAnalyzedString[position - 1];
}

bool TPureStringCursor::MoveOverChars(int count) noexcept {
    // The sum is taken in 64 bits so a large count cannot overflow before clamping: from position
    // 2 in a 5-character text, count 10 stops at 6 (Eof) and returns false.
    SetPosition(int(std::clamp<qint64>(qint64(fPosition) + count, 0, qint64(Length()) + 1)));
    return !Bof() && !Eof();
}

QString TPureStringCursor::FollowingString(int length) const {
    if (length <= 0)
        return {};
    // Before the first character the following text starts with the first one.
    return fAnalyzedString.mid(std::max(fPosition, 1) - 1, length);
}

bool TPureStringCursor::FollowingStringIs(QStringView text) const {
    // Takes text.size() characters, or fewer near the end of the text, and compares them under the
    // cursor's compare mode.
    return TPureString::TextsAreEqual(FollowingString(int(text.size())), text, fCompareMode);
}

bool TPureStringCursor::CurrentCharIsOneOf(QStringView characters) const {
    const QChar current = CurrentChar();
    if (current == PureNullChar)
        return false;
    if (fCompareMode == cmCaseSensitive)
        return characters.contains(current);
    // Any mode other than case-sensitive lowers both sides before searching, so 'A' is found in
    // "abc".
    return characters.toString().toLower().contains(current.toLower());
}

QString TPureStringCursor::InfoDetails() const {
    // Code 0 (outside the text) shows as nothing rather than as a control character.
    const QChar current = CurrentChar();
    return FormatWithObjects(u"Position=%d, CurrentChar=\"%s\", AnalyzedString=\"%s\"", fPosition,
                             current == PureNullChar ? QString() : QString(current), fAnalyzedString);
}
