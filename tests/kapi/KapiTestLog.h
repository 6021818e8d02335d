#pragma once

#include "TPureLog.h"

#include <initializer_list>

#include <QStringList>
#include <QTemporaryDir>

// A log file written by a TPureLogFileWriter for the given module logs while the object lives.
class TKapiTestLog final {
public:
    explicit TKapiTestLog(std::initializer_list<TPureLog*> logs);
    ~TKapiTestLog();
    TKapiTestLog(const TKapiTestLog&) = delete;
    TKapiTestLog& operator=(const TKapiTestLog&) = delete;

    // The whole file as written.
    [[nodiscard]] QString Text() const;
    // The lines as "<level letter> <text>" without their times, "#" for a separator, "#T " for
    // the mark of a worker thread; the lines of a multi-line message joined by "\r\n" again.
    [[nodiscard]] QStringList Lines() const;

private:
    QTemporaryDir fFolder;
    QList<TPureLog*> fLogs;
};
