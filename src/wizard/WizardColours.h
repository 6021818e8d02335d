#pragma once

#include <QColor>
#include <QPalette>

// The wizard's colours. The window has one light palette of its own, whatever the desktop's
// theme: its designed colours (the link blue, the highlighted names, the product list's
// selection) are fixed light-ground colours that are part of its texts, and only on a light
// ground do they and every other text stay readable (contrast of at least 4.5:1).

inline constexpr double MinimumTextContrast = 4.5;

// The palette of the window, its pages and its dialogs, in every colour group.
[[nodiscard]] QPalette WizardPalette();

// The contrast ratio of two colours after WCAG 2 (1 to 21), their alpha ignored.
[[nodiscard]] double ContrastRatio(const QColor& a, const QColor& b);

// The colour itself where it is readable on the background; otherwise the same hue made darker
// (or lighter on a dark background) until it is.
[[nodiscard]] QColor ReadableColor(const QColor& wanted, const QColor& background,
                                   double ratio = MinimumTextContrast);
