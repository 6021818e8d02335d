#include "TWorkerWatch.h"

#include <algorithm>
#include <utility>

namespace {

// A worker ends within a millisecond of its last callback, and within milliseconds of a
// cancellation; the poll runs only while the program waits for its end.
constexpr int kPollMs = 1;

} // namespace

TWorkerWatch::TWorkerWatch() {
    fPoll.setInterval(kPollMs);
    QObject::connect(&fPoll, &QTimer::timeout, &fPoll, [this] { Check(); });
}

bool TWorkerWatch::WorkersRunning() const {
    return std::any_of(fTasks.begin(), fTasks.end(),
                       [](const YPureWeakReference& task) { return task && task->Exists(); });
}

void TWorkerWatch::WhenFinished(bool withoutLimit, std::function<void()> done) {
    fDone = std::move(done);
    fWithoutLimit = withoutLimit;
    fSince.start();
    fPoll.start();
    Check();
}

void TWorkerWatch::Check() {
    if (!fDone)
        return;
    if (WorkersRunning() && (fWithoutLimit || fSince.elapsed() < GraceMs))
        return;
    fPoll.stop();
    // The callback may end the watch's owner.
    std::exchange(fDone, nullptr)();
}
