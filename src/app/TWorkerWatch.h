#pragma once

#include "PureGlobals.h"
#include "TPureWeakReference.h"

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>

// The end of a flow whose service calls may still be in flight. A call cannot be stopped inside
// its worker, so the flow gives its workers a short grace to let go of their tasks: a closing
// program neither hangs on a slow server nor tears down what a worker still uses without need.
class TWorkerWatch final {
public:
    // How long workers that cannot be stopped may hold up the end.
    static constexpr qint64 GraceMs = 1500;

    TWorkerWatch();
    TWorkerWatch(const TWorkerWatch&) = delete;
    TWorkerWatch& operator=(const TWorkerWatch&) = delete;

    // A task the flow started; its worker holds it while it runs.
    template <class T>
    void Add(const TRef<T>& task) {
        fTasks.push_back(WeakReferenceOf(task));
    }
    // Whether a worker may still hold one of the tasks.
    [[nodiscard]] bool WorkersRunning() const;

    // Calls done on the main thread once no worker holds a task any more, or once the grace has
    // passed. Without limit it waits for the workers however long they take: an interrupted
    // saving removes its files only when it stops. A later call replaces an earlier one.
    void WhenFinished(bool withoutLimit, std::function<void()> done);

private:
    void Check();

    std::vector<YPureWeakReference> fTasks;
    std::function<void()> fDone;
    bool fWithoutLimit = false;
    QElapsedTimer fSince;
    QTimer fPoll;
};
