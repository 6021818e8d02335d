#pragma once

#include "PureComparison.h"

#include <QChar>
#include <QString>

// Walks a text character by character, as decoders do. Positions count from 1 on the
// characters; 0 stands before the first (Bof) and Length+1 after the last (Eof).
class TPureStringCursor final : public TPureObject {
public:
    explicit TPureStringCursor(QString text, TPureStringCompareMode mode = cmCaseSensitive);

    [[nodiscard]] int Position() const noexcept { return fPosition; }
    // Clamped to the range 0 to Length+1.
    void SetPosition(int position) noexcept;
    [[nodiscard]] bool Bof() const noexcept { return fPosition == 0; }
    [[nodiscard]] bool Eof() const noexcept { return fPosition == Length() + 1; }

    // The character at the position, before it and after it; code 0 outside the text.
    [[nodiscard]] QChar CurrentChar() const noexcept { return CharAt(fPosition); }
    [[nodiscard]] QChar NextChar() const noexcept { return CharAt(fPosition + 1); }
    [[nodiscard]] QChar PreviousChar() const noexcept { return CharAt(fPosition - 1); }

    // Each reports whether the cursor then stands on a character.
    bool MoveOverChars(int count) noexcept;
    bool MoveToNextChar() noexcept { return MoveOverChars(1); }
    bool MoveToPreviousChar() noexcept { return MoveOverChars(-1); }

    // Up to length characters from the position on, the current character first.
    [[nodiscard]] QString FollowingString(int length) const;
    [[nodiscard]] bool FollowingStringIs(QStringView text) const;
    [[nodiscard]] bool CurrentCharIsOneOf(QStringView characters) const;

    [[nodiscard]] const QString& AnalyzedString() const noexcept { return fAnalyzedString; }
    [[nodiscard]] QString InfoDetails() const override;

private:
    [[nodiscard]] int Length() const noexcept { return int(fAnalyzedString.size()); }
    [[nodiscard]] QChar CharAt(int position) const noexcept;

    const QString fAnalyzedString;
    const TPureStringCompareMode fCompareMode;
    int fPosition = 0;
};

using YPureStringCursor = TRef<TPureStringCursor>;
