/*
 * Points every module log at one fresh debug file and writes the run's activation line, followed
 * by a separator, as the file's first entry.
 */
#include "TandrelDebugLog.h"

#include "Coop.h"
#include "Kapi.h"
#include "Proxy.h"
#include "PureLogs.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"
#include "TTandrel.h"
#include "Wapi.h"

void StartDebugLogging() {
    const TTandrel& tandrel = TheTandrel();
    // No history: the file tells about this run only.
    const auto writer = PureNew<TPureLogFileWriter>(tandrel.LogFilePath(), 0);
    // The App log gets the writer but no new level, so whatever level it already has stays in
    // force.
    AppLog().SetWriter(writer);
    for (TPureLog* log : {&PureLog(), &CoopLog(), &KapiLog(), &WapiLog(), &ProxyLog()}) {
        log->SetWriter(writer);
        log->SetLevel(llDebug);
    }
    AppLog().Notice(u"Activate %o %s %s %s", tandrel.Version(), ClientLanguageName(tandrel.Language()),
                    BuildConfigurationName(tandrel.BuildConfiguration()), tandrel.ExeFilePath());
    AppLog().Separate(llNotice);
}
