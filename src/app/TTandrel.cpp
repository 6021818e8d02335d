/*
 * Builds the program's identity from an executable path, by default the running one, reading its
 * version block at construction. The data folder is derived from language and version on each
 * request and created when missing.
 */
#include "TTandrel.h"

#include "Pure.h"
#include "PureGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

QString RunningExecutablePath() {
    // canonicalFilePath resolves symbolic links and gives an empty string when the target cannot
    // be resolved.
    return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
}

std::atomic<TTandrel*> gTheTandrel;

} // namespace

QString BuildConfigurationName(TBuildConfiguration configuration) {
    return configuration == bcRelease ? u"Release"_s : u"Debug"_s;
}

TTandrel::TTandrel()
    : TTandrel(RunningExecutablePath()) {}

TTandrel::TTandrel(QString exeFilePath)
    : fExeFilePath(std::move(exeFilePath))
    , fVersionInfo(PureNew<TFileVersionInfo>(fExeFilePath)) {}

// Fixed at compile time, independent of the ffDebug flag in the version block.
TBuildConfiguration TTandrel::BuildConfiguration() const noexcept {
#ifdef TANDREL_DEBUG_BUILD
    return bcDebug;
#else
    return bcRelease;
#endif
}

TKapiClientLanguage TTandrel::Language() const {
    return fVersionInfo->TextValue(u"UserInterfaceLanguage"_s) == u"CZ" ? clCZ : clSK;
}

QString TTandrel::DesktopFileName() {
    // The maker's reverse domain, as desktop entries are named; the same for both languages.
    return u"cz.velmora.Tandrel"_s;
}

QString TTandrel::DataFolderPath() const {
    const QString subPath = ClientLanguageName(Language()) + u'/' + Version()->ToStringWithFormat(u"%d.%.2d");
    const QString base =
        WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Without a writable data location the folder sits beside the executable.
    QString folder =
        !base.isEmpty()
            ? QString(base + u"Velmora/Tandrel/" + subPath + u'/')
            : QString(IncludeTrailingSlash(QFileInfo(fExeFilePath).absolutePath()) + subPath + u'/');
    // Failures are left to the file operation that follows, which names the file.
    (void)ForceFolders(folder, 0700);
    return folder;
}

TTandrel& TheTandrel() {
    return PureGlobal(gTheTandrel, [] { return PureNew<TTandrel>(); });
}
