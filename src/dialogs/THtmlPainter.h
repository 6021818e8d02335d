#pragma once

#include "TPureObject.h"

#include <QSize>
#include <QString>

class QFont;
class QPainter;
class QRect;

// Draws and measures the program's small HTML (bold, line breaks, coloured text, links) with the
// painter's font as the base font; used where rows are painted by hand, such as the product list.
class THtmlPainter final : public TPureObject {
public:
    // The width the one-argument GetSize measures within.
    static constexpr int MeasureWidth = 4096;

    [[nodiscard]] bool WordWrap() const noexcept { return fWordWrap; }
    void SetWordWrap(bool wordWrap) noexcept { fWordWrap = wordWrap; }
    // Extra pixels between lines.
    [[nodiscard]] int LineSpacing() const noexcept { return fLineSpacing; }
    void SetLineSpacing(int lineSpacing) noexcept { fLineSpacing = lineSpacing; }

    // Draws into the frame with the painter's font and pen colour; links are blue. Without word
    // wrap, text beyond the frame's right edge is clipped.
    void Paint(const QString& html, const QRect& frame, QPainter& painter) const;
    // The size the HTML needs with the base font within the width; a width above 0 gets 2 more
    // pixels so that the last glyph is never cut.
    [[nodiscard]] QSize GetSize(const QString& html, int width, const QFont& font) const;
    [[nodiscard]] QSize GetSize(const QString& html, const QFont& font) const {
        return GetSize(html, MeasureWidth, font);
    }

private:
    bool fWordWrap = false;
    int fLineSpacing = 0;
};

using YHtmlPainter = TRef<THtmlPainter>;
