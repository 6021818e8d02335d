#pragma once

#include "TPureTask.h"

// A task that runs a closure. Its Info is its name, so that log lines read as the task.
class TPureClosureTask final : public TPureTask {
public:
    // A null closure is an assertion failure.
    TPureClosureTask(QString name, TPureProcedure closure);

    [[nodiscard]] QString Name() const override { return fName; }
    void Execute() override;

    // The name, or the identity identifier when the name is empty.
    [[nodiscard]] QString Info() const override;

private:
    const QString fName;
    const TPureProcedure fClosure;
};

using YPureClosureTask = TRef<TPureClosureTask>;
