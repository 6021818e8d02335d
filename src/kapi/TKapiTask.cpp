/*
 * Keeps a task's cancel flag behind a critical section and checks it at the moment each callback
 * would run. ReportFailure logs the failure at once and defers onFailed to the foreground, where
 * that check decides whether it still runs.
 */
#include "TKapiTask.h"

#include "Coop.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TPureLog.h"

void TKapiTask::Cancel() {
    TPureSectionLock lock(fCriticalSection);
    fCanceled = true;
}

bool TKapiTask::Canceled() const {
    return fCanceled;
}

bool TKapiTask::CallbackEnabled(bool callbackPresent) const {
    TPureSectionLock lock(fCriticalSection);
    QString reasons;
    if (fCanceled)
        reasons = JoinTexts(reasons, u", ", u"Canceled");
    if (!callbackPresent)
        reasons = JoinTexts(reasons, u", ", u"Callback missing");
    // Both conditions are tested before deciding, so a cancelled task whose callback is also
    // missing reports both reasons in a single warning.
    if (reasons.isEmpty())
        return true;
    KapiLog().Warning(u"%s: Callback disabled (%s)", fId, reasons);
    return false;
}

QString TKapiTask::InfoDetails() const {
    TPureSectionLock lock(fCriticalSection);
    return FormatWithObjects(u"Id=%s Canceled=%s", fId, BooleanText(fCanceled.load()));
}

void ReportFailure(const TKapiFailed& onFailed, const YKapiFriendlyError& error, const YKapiTask& task) {
    PURE_ASSERT(error);
    PURE_ASSERT(task);
    KapiLog().Warning(u"%s: Error=%o", task->Id(), error);
    // The lambda captures onFailed, error and the task reference by value, so all three stay alive
    // after the caller returns, until the foreground runs it.
    ScheduleForeground(task, [onFailed, error, task] {
        if (task->CallbackEnabled(onFailed))
            onFailed(error);
    });
}
