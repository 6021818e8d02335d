#include "PlatformTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

bool InstallQtTranslation(QCoreApplication& application, const QLocale& locale) {
    auto* translator = new QTranslator(&application);
    // "qtbase_cs" for Czech: the locale's languages are tried from the most specific.
    if (!translator->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !application.installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
