#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The wizard's own pictures, kept as Qt resources (drawn by resources/make_pictures.py).

// The animated busy indicator (GIF, 32x32).
[[nodiscard]] QString SpinnerPicturePath();
// The maker's logo for the window's header, 56x35.
[[nodiscard]] QPixmap MakerLogo();
// The program's square icon for the window and the taskbar, 48 and 256 pixels.
[[nodiscard]] QIcon ProgramIcon();
