/*
 * Declares the log levels, the time type of log entries and the abstract sink that receives log
 * lines and separators; concrete writers implement both pure methods.
 */
#pragma once

#include "TPureObject.h"

#include <chrono>
#include <cstdint>

#include <QString>

// Ordered from most to least severe: llError is 0, llTrace is 6.
enum TPureLogLevel : int { llError, llWarning, llNotice, llInfo, llProgress, llDebug, llTrace };

// "Error", "Warning", "Notice", "Info", "Progress", "Debug", "Trace".
[[nodiscard]] QString LevelName(TPureLogLevel level);

using TPureDateTime = std::chrono::system_clock::time_point;

// Where the lines of the module logs go.
class TPureLogWriter : public virtual TPureObject {
public:
    virtual void Write(TPureDateTime time, TPureLogLevel level, std::uint32_t threadId, const QString& module,
                       const QString& sender, int indentation, const QString& message) = 0;
    virtual void Separate(TPureDateTime time, TPureLogLevel level, std::uint32_t threadId,
                          const QString& module) = 0;
};

using YPureLogWriter = TRef<TPureLogWriter>;
