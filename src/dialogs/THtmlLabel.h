#pragma once

#include <memory>

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QTextDocument;

// How an HTML label follows its text.
enum class THtmlAutoSize {
    asNone,   // the size is the caller's; the text wraps at the width unless told not to
    asHeight, // the width is fixed, the text wraps and the height fits it
    asWidth,  // the width fits the longest line, the height is the caller's
    asBoth,   // the natural size of the text on its own lines
};

// A label that shows the program's small HTML in its font, with blue links. A press on a link
// opens web and mail addresses ("://", "mailto:") in the desktop's programs and hands any other
// target to AnchorClicked; a click elsewhere is Clicked. Measuring and drawing share one rich-text
// set-up (HtmlDocument.h), so an automatically sized label never cuts its text.
class THtmlLabel final : public QWidget {
    Q_OBJECT

public:
    explicit THtmlLabel(QWidget* parent = nullptr);
    ~THtmlLabel() override;

    [[nodiscard]] const QString& Html() const noexcept { return fHtml; }
    void SetHtml(const QString& html);
    // The text without markup, as shown (entities resolved, line breaks as "\n").
    [[nodiscard]] QString PlainText() const;
    // The whole text without markup, also where the label cuts it: what a screen reader reads.
    [[nodiscard]] QString FullPlainText() const;
    // The colours the label draws its text in: the text colour, those the HTML names, the links'.
    [[nodiscard]] QList<QColor> TextColours() const;

    [[nodiscard]] THtmlAutoSize AutoSize() const noexcept { return fAutoSize; }
    void SetAutoSize(THtmlAutoSize autoSize);
    [[nodiscard]] bool WordWrap() const noexcept { return fWordWrap; }
    void SetWordWrap(bool wordWrap);
    // Text that does not fit on the line is cut and ends with "…" (for one-line labels).
    [[nodiscard]] bool Ellipsis() const noexcept { return fEllipsis; }
    void SetEllipsis(bool ellipsis);

    // Measures the text again and applies the automatic sizing now.
    void Remeasure();

    // The size the text needs: on its own lines, or wrapped within a width above 0.
    [[nodiscard]] QSize TextSize(int width = 0) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    // The link target under a point of the label, empty when there is none.
    [[nodiscard]] QString AnchorAt(const QPoint& point) const;

Q_SIGNALS:
    void AnchorClicked(const QString& target);
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] bool Wraps() const noexcept;
    QTextDocument& LaidOutDocument() const;
    void Invalidate();

    QString fHtml;
    THtmlAutoSize fAutoSize = THtmlAutoSize::asNone;
    bool fWordWrap = true;
    bool fEllipsis = false;
    bool fPressedOutsideLink = false;
    bool fResizing = false;
    // Built on demand for the current text, font and width.
    mutable std::unique_ptr<QTextDocument> fDocument;
    mutable int fDocumentWidth = -1;
};
