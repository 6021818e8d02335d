#pragma once

#include <QPixmap>
#include <QString>

// The wizard's own pictures, kept as Qt resources (drawn by resources/make_pictures.py).

// The animated busy indicator (GIF, 32x32).
[[nodiscard]] QString SpinnerPicturePath();
// The maker's logo for the window's header, 56x35.
[[nodiscard]] QPixmap MakerLogo();
