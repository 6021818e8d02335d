#pragma once

#include <QDir>

// Saves the whole window on the login page and on the product list into the folder; false when
// a picture could not be saved.
bool RenderWindowShots(const QDir& folder);
