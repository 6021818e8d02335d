#pragma once

#include <QDir>
#include <QString>

// Saves the whole window on the login page, the product list, the install-or-save and the folder
// page into the folder, each name ending with the suffix before ".png"; false when a picture
// could not be saved.
bool RenderWindowShots(const QDir& folder, const QString& suffix = {});
// The product list with forty long names that differ only at their end.
bool RenderLongNamesShot(const QDir& folder);
