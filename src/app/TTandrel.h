#pragma once

#include "Kapi.h"
#include "TFileVersionInfo.h"

enum TBuildConfiguration { bcRelease, bcDebug };

// "Release" or "Debug".
[[nodiscard]] QString BuildConfigurationName(TBuildConfiguration configuration);

// The program's knowledge of itself: its executable, the version block in that file, the
// build configuration, the language and the per-user data folder with the paths in it.
class TTandrel final : public TPureObject {
public:
    // Reads the version block of the running executable; raises EFileVersionInfo without one.
    TTandrel();
    // The identity of another executable file (tests, tools).
    explicit TTandrel(QString exeFilePath);

    [[nodiscard]] YPureVersion Version() const { return fVersionInfo->FileVersion(); }
    [[nodiscard]] TBuildConfiguration BuildConfiguration() const noexcept;
    // clCZ only for the exact value "CZ"; anything else, or nothing, is Slovak.
    [[nodiscard]] TKapiClientLanguage Language() const;
    [[nodiscard]] TKapiKelvo DefaultKelvo() const { return Language() == clCZ ? ggCZ : ggSK; }
    [[nodiscard]] const QString& ExeFilePath() const noexcept { return fExeFilePath; }
    // The name of the program's desktop entry, without ".desktop", as installed with it: the
    // desktop finds the window's icon and shows the taskbar progress by it.
    [[nodiscard]] static QString DesktopFileName();

    // Data folder + "Tandrel.log" / "Config.json"; the data folder itself. The folder is
    // created (owner-only) with every missing level when a path is asked for.
    [[nodiscard]] QString LogFilePath() const { return DataFolderPath() + u"Tandrel.log"; }
    [[nodiscard]] QString ConfigFilePath() const { return DataFolderPath() + u"Config.json"; }
    [[nodiscard]] QString OpenSslFolderPath() const { return DataFolderPath(); }

private:
    [[nodiscard]] QString DataFolderPath() const;

    const QString fExeFilePath;
    const YFileVersionInfo fVersionInfo;
};

using YTandrel = TRef<TTandrel>;

// The process's single identity, created on the first call.
[[nodiscard]] TTandrel& TheTandrel();
