#pragma once

#include "TPureCriticalSection.h"
#include "TPureLogWriter.h"

#include <optional>

// Appends the lines of all module logs to one text file (UTF-8 without BOM, CR LF). The file
// is opened for the writer's whole life; on opening it keeps only its last historySize bytes,
// cut at a line start. Runs of activity are set apart by blank lines and separators.
class TPureLogFileWriter final : public TPureLogWriter {
public:
    // Raises EPureFileError when the file can be neither created nor opened.
    TPureLogFileWriter(QString filePath, qint64 historySize);
    ~TPureLogFileWriter() override;

    [[nodiscard]] const QString& FilePath() const noexcept { return fLogFilePath; }

    void Write(TPureDateTime time, TPureLogLevel level, std::uint32_t threadId, const QString& module,
               const QString& sender, int indentation, const QString& message) override;
    void Separate(TPureDateTime time, TPureLogLevel level, std::uint32_t threadId,
                  const QString& module) override;

    [[nodiscard]] QString InfoDetails() const override;

private:
    void TrimHistory(qint64 historySize);
    void Append(QChar levelLetter, const QString& text, TPureDateTime time);

    TPureCriticalSection fCriticalSection;
    int fLogFile = -1;
    const QString fLogFilePath;
    std::optional<TPureDateTime> fLastAppendTime;
    std::optional<TPureDateTime> fSectionStartTime;
    bool fSeparated = false;
};

using YPureLogFileWriter = TRef<TPureLogFileWriter>;
