#pragma once

#include "TPureObject.h"

#include <functional>

#include <QString>

// A callable without arguments: the work of a task or of a scheduled procedure.
using TPureProcedure = std::function<void()>;

// A named piece of work that an executor runs later.
class TPureTask : public virtual TPureObject {
public:
    [[nodiscard]] virtual QString Name() const = 0;
    virtual void Execute() = 0;
};

using YPureTask = TRef<TPureTask>;
