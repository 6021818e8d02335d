/*
 * Builds an executor queue entry from a non-null task and renders it in texts as that task's Info.
 */
#include "TPureAsyncExecutorCallback.h"

#include "PureAssert.h"
#include "PureFormat.h"

TPureAsyncExecutorCallback::TPureAsyncExecutorCallback(YPureTask task)
    : fTask(std::move(task)) {
    PURE_ASSERT(fTask);
}

QString TPureAsyncExecutorCallback::Info() const {
    return FormatWithObjects(u"%o", fTask);
}
