#pragma once

#include <QString>

// The wizard's user-visible texts, in one place.

// The Next button's caption of a page that names none.
extern const QString CaptionNextDefault;
