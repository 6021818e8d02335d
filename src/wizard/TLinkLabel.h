#pragma once

#include <QLabel>

// The footer's link: an underlined text that works like a button for the mouse, the keyboard
// (Tab reaches it, Enter and Space press it, a focus frame shows where it is) and the screen
// reader (a link with the press action).
class TLinkLabel final : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* parent = nullptr);

    // The same as a click: the link's action runs.
    void Press();

Q_SIGNALS:
    void Activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool fPressed = false;
};
