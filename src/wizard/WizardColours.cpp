/*
 * Computes the WCAG 2 contrast between colours and builds the wizard's fixed light palette.
 * Channel linearises one sRGB component, Luminance weights the three linear channels, and
 * ContrastRatio compares two luminances. ReadableColor uses ContrastRatio to step a colour's HSL
 * lightness until it reaches the requested ratio. WizardPalette uses none of these and sets every
 * colour group from fixed values.
 */
#include "WizardColours.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps 0 to 255 onto linear light: values up to 0.04045 (about 10 of 255) lie on the straight
// segment and are divided by 12.92, and larger ones go through the 2.4 power curve; 0 gives 0 and
// 255 gives 1.
double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    // Converting to RGB first lets colours given in HSL or another spec be measured the same way.
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

} // namespace

// The result does not depend on argument order because of the max and min. White against black
// gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColor(const QColor& wanted, const QColor& background, double ratio) {
    if (ContrastRatio(wanted, background) >= ratio)
        return wanted;
    // Towards black on a light ground, towards white on a dark one, keeping hue and saturation.
    const bool darken = Luminance(background) > 0.18;
    const QColor hsl = wanted.toHsl();
    // Each step moves 1% of the way. Darkening scales the lightness down and reaches 0 (black) at
    // step 100; lightening closes the gap to 1 (white) by a hundredth each time.
    for (int step = 1; step <= 100; ++step) {
        const double lightness = darken ? hsl.lightnessF() * (1.0 - step / 100.0)
                                        : hsl.lightnessF() + (1.0 - hsl.lightnessF()) * step / 100.0;
        QColor candidate = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness));
        if (ContrastRatio(candidate, background) >= ratio)
            return candidate.toRgb();
    }
    // Reached only when even pure black or pure white misses the ratio on this background.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

QPalette WizardPalette() {
    const QColor window(0xF0, 0xF0, 0xF0);
    const QColor base(Qt::white);
    const QColor text(Qt::black);
    // The grey of disabled text and of ended subscriptions: readable on white and on the window.
    const QColor grayText(0x6D, 0x6D, 0x6D);
    // The argument order is window text, button, light, dark, mid, text, bright text, base and
    // window, so buttons get the window grey. This constructor fills all three colour groups.
    QPalette palette(text, window, QColor(Qt::white), QColor(0xA0, 0xA0, 0xA0), QColor(0xA0, 0xA0, 0xA0),
                     text, QColor(Qt::white), base, window);
    // The roles that the constructor does not take are set to the same values in every group.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
        palette.setColor(group, QPalette::Shadow, QColor(0x69, 0x69, 0x69));
        palette.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
        // White on this blue has a contrast of 4.6:1.
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        palette.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        palette.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xFF));
        palette.setColor(group, QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, grayText);
    }
    // The grey 6D measures about 5.2:1 against white and 4.5:1 against the window grey F0, so
    // disabled text still meets MinimumTextContrast.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grayText);
    // Disabled input boxes take the window's grey instead of white.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return palette;
}
