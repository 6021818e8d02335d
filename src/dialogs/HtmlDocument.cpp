/*
 * Builds the QTextDocument that both measuring and drawing use. It measures that document's ideal
 * width in whole pixels. It shortens a document that is too wide with a trailing ellipsis, using a
 * binary search over its character positions.
 */
#include "HtmlDocument.h"

#include <cmath>

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<QTextDocument> MakeHtmlDocument(const QString& html, const QFont& font, bool wordWrap,
                                                int lineSpacing) {
    auto document = std::make_unique<QTextDocument>();
    // With undo off, the line-height merge below and the cuts made when eliding keep no history.
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    // Links are blue on every surface; Qt would take the desktop's link colour, made for the
    // desktop's ground, not for the program's.
    document->setDefaultStyleSheet(u"a { color: #0000FF; }"_s);
    document->setHtml(html);
    // The line height is applied after setHtml and to every block at once, adding the given pixels
    // between lines. A value of 0 keeps each block's own spacing.
    if (lineSpacing != 0) {
        QTextCursor cursor(document.get());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
    }
    return document;
}

int HtmlIdealWidth(const QTextDocument& document) {
    if (document.isEmpty())
        return 0;
    // Rounds up, so an ideal width of 120.3 gives 121 and the last glyph is not cut off.
    return static_cast<int>(std::ceil(document.idealWidth()));
}

void ElideHtmlDocument(QTextDocument& document, int width) {
    // A text width of -1 lays the text out unwrapped, so the width compared is that of a single
    // line.
    document.setTextWidth(-1);
    if (HtmlIdealWidth(document) <= width)
        return;
    const auto original = std::unique_ptr<QTextDocument>(document.clone());
    // characterCount includes the final paragraph separator, so end is the last position before
    // it.
    const int end = original->characterCount() - 1;
    // Binary search for the longest beginning that fits together with the ellipsis.
    int low = 0;
    int high = end;
    auto cutAt = [&](QTextDocument& target, int keep) {
        QTextCursor cursor(&target);
        cursor.setPosition(keep);
        // The ellipsis takes the character format at the cut, so it matches the text before it,
        // for example bold or a link.
        const QTextCharFormat format = cursor.charFormat();
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(u"…"_s, format);
    };
    while (low < high) {
        // Rounding middle up keeps the loop moving: with low 4 and high 5 it tries 5, and then
        // either low becomes 5 or high becomes 4.
        const int middle = (low + high + 1) / 2;
        const auto trial = std::unique_ptr<QTextDocument>(original->clone());
        cutAt(*trial, middle);
        if (HtmlIdealWidth(*trial) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // Position 0 is never tried in the loop. So when no beginning fits, only "…" remains, even if
    // that alone is wider than the width.
    cutAt(document, low);
}
