#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The wizard's own pictures, kept as Qt resources (drawn by resources/make_pictures.py), each
// also at twice the size, which a screen of a device pixel ratio above 1 gets.

// The animated busy indicator (GIF, 32x32 device-independent pixels).
[[nodiscard]] QString SpinnerPicturePath(qreal devicePixelRatio = 1.0);
// The maker's logo for the window's header, 56x35 device-independent pixels.
[[nodiscard]] QPixmap MakerLogo(qreal devicePixelRatio = 1.0);
// The program's square icon for the window and the taskbar, 48 and 256 pixels.
[[nodiscard]] QIcon ProgramIcon();
