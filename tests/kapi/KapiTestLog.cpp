/*
 * Sends the given module logs to one log file in a temporary folder while the object lives, then
 * reads that file back for assertions. All logs share one writer. The destructor detaches them
 * before the folder member is destroyed, so no log line reaches a folder that is being removed.
 */
#include "KapiTestLog.h"

#include "TPureLogFileWriter.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

TKapiTestLog::TKapiTestLog(std::initializer_list<TPureLog*> logs)
    : fLogs(logs) {
    const auto writer = PureNew<TPureLogFileWriter>(fFolder.filePath(u"Tandrel.log"_s), 0);
    for (TPureLog* log : fLogs)
        log->SetWriter(writer);
}

TKapiTestLog::~TKapiTestLog() {
    for (TPureLog* log : fLogs)
        log->SetWriter(nullptr);
}

QString TKapiTestLog::Text() const {
    QFile file(fFolder.filePath(u"Tandrel.log"_s));
    // A file not yet written reads as an empty text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList TKapiTestLog::Lines() const {
    // Captures the level letter, an optional thread token after the time, and the message. The
    // time and the thread token's value are dropped, so expectations do not depend on the clock or
    // thread ids.
    static const QRegularExpression head(uR"(^([EWNIPDT#]) \d\d:\d\d:\d\d\.\d{3} \| (#\S+ )?(.*)$)"_s);
    QStringList lines;
    for (const QString& line : Text().split(u"\r\n"_s)) {
        const QRegularExpressionMatch match = head.match(line);
        if (!match.hasMatch()) {
            // Lines without a head continue the previous message. Empty pieces, such as the one
            // after the final line break, are dropped.
            if (!lines.isEmpty() && !line.isEmpty())
                lines.back() += u"\r\n"_s + line;
            continue;
        }
        // Separator lines reduce to a bare "#".
        if (match.captured(1) == u"#"_s)
            lines.append(u"#"_s);
        else
            lines.append(match.captured(1) + u' ' + (match.hasCaptured(2) ? u"#T "_s : QString()) +
                         match.captured(3));
    }
    return lines;
}
