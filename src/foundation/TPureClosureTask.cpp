/*
 * Wraps a non-null closure as a task that runs it on Execute and shows its name, or its identity
 * identifier, in texts.
 */
#include "TPureClosureTask.h"

#include "PureAssert.h"

TPureClosureTask::TPureClosureTask(QString name, TPureProcedure closure)
    : fName(std::move(name))
    , fClosure(std::move(closure)) {
    PURE_ASSERT(fClosure);
}

void TPureClosureTask::Execute() {
    fClosure();
}

QString TPureClosureTask::Info() const {
    return fName.isEmpty() ? IdentityIdentifier() : fName;
}
