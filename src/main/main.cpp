#include "TTandrel.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const TTandrel& tandrel = TheTandrel();
    QTextStream(stdout) << "Tandrel " << tandrel.Version()->ToStringWithFormat(u"%d.%d.%d.%d") << " ("
                        << ClientLanguageName(tandrel.Language()) << ", "
                        << BuildConfigurationName(tandrel.BuildConfiguration()) << ")\n"
                        << "Data folder: " << tandrel.OpenSslFolderPath() << "\n";
    return 0;
}
