#pragma once

#include <memory>

#include <QString>

class QFont;
class QTextDocument;

// The one rich-text set-up shared by the painter and the HTML label, so that what is measured is
// exactly what is drawn: no document margin, the given base font, wrapping at blanks or none.
[[nodiscard]] std::unique_ptr<QTextDocument> MakeHtmlDocument(const QString& html, const QFont& font,
                                                              bool wordWrap, int lineSpacing = 0);

// The width the document's widest line needs, in whole pixels (0 for no text).
[[nodiscard]] int HtmlIdealWidth(const QTextDocument& document);

// The document cut at its end so that, with "…" appended, it fits on one line of the width.
void ElideHtmlDocument(QTextDocument& document, int width);
