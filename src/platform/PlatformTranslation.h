#pragma once

#include <QLocale>

class QCoreApplication;

// Qt's own texts (the context menu of an edit box, the folder dialog, the standard buttons) in
// the language of the locale, from Qt's translations installed with the system. Returns
// whether a translation was found; without one Qt speaks English, which is no error.
bool InstallQtTranslation(QCoreApplication& application, const QLocale& locale);
