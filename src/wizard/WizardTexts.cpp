#include "WizardTexts.h"

using namespace Qt::Literals::StringLiterals;

const QString CaptionNextDefault = u"&Další >"_s;
