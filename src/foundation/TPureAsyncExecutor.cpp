#include "TPureAsyncExecutor.h"

#include "EPureException.h"
#include "PureApplication.h"
#include "PureAssert.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace {

// The event that stands for one enqueued task.
constexpr auto kRunTaskEvent = QEvent::Type(QEvent::User + 76);

// How many entries the Info text of the queue shows.
constexpr std::size_t kInfoItems = 10;

} // namespace

// The executor's receiver of posted events. It lives on the creating thread, which is why the
// tasks run there.
class TPureAsyncExecutor::TWindow final : public QObject {
public:
    explicit TWindow(TPureAsyncExecutor* executor)
        : fExecutor(executor) {}

    void Post() { QCoreApplication::postEvent(this, new QEvent(kRunTaskEvent)); }
    [[nodiscard]] bool Dispatching() const noexcept { return fDispatching > 0; }
    // The executor is going away while one of its tasks runs: events still pending find nobody.
    void Detach() noexcept { fExecutor = nullptr; }

    bool event(QEvent* event) override {
        if (event->type() != kRunTaskEvent)
            return QObject::event(event);
        if (!fExecutor)
            return true;
        // A task may drop the last reference to the executor (which then defers the deletion of
        // this receiver) or run a nested event loop that dispatches the next task.
        ++fDispatching;
        {
            const YPureAsyncExecutor executor(fExecutor);
            executor->RunNextTask();
        }
        --fDispatching;
        return true;
    }

private:
    TPureAsyncExecutor* fExecutor;
    int fDispatching = 0;
};

TPureAsyncExecutor::TPureAsyncExecutor(QString name)
    : fName(std::move(name)) {
    // Posted events are delivered only by the event loop of an application.
    if (!QCoreApplication::instance())
        throw EPureError(u"%s cannot allocate window handle.", ClassName());
    fWindow = std::make_unique<TWindow>(this);
}

TPureAsyncExecutor::~TPureAsyncExecutor() {
    fQueue.clear();
    if (!fWindow)
        return;
    fWindow->Detach();
    // Deleting the receiver also discards its pending events, except while it is inside its
    // own event handler: then it goes when that handler has returned.
    if (fWindow->Dispatching())
        fWindow.release()->deleteLater();
}

void TPureAsyncExecutor::AssertOwnThread() const {
    PURE_ASSERT(fWindow->thread() == QThread::currentThread());
}

YPureCallbackHandleCreator TPureAsyncExecutor::Enqueue(const YPureTask& task) {
    AssertOwnThread();
    auto callback = PureNew<TPureAsyncExecutorCallback>(task);
    fQueue.push_back(callback);
    fWindow->Post();
    return PureNew<TPureCallbackHandleCreator>(YPureCallbackRegistrator(this), callback);
}

void TPureAsyncExecutor::DequeueAll() {
    AssertOwnThread();
    for (YPureAsyncExecutorCallback& entry : fQueue)
        entry.reset();
}

void TPureAsyncExecutor::WithdrawCallback(const YPureObject& callback) {
    PURE_ASSERT(callback);
    AssertOwnThread();
    for (YPureAsyncExecutorCallback& entry : fQueue) {
        if (entry && entry->IsEqual(callback))
            entry.reset();
    }
}

void TPureAsyncExecutor::RunNextTask() {
    // Nothing may leave an event handler by an exception: failures go to the application's
    // handler, and the next events are processed as usual.
    try {
        PURE_ASSERT(!fQueue.empty());
        const YPureAsyncExecutorCallback entry = std::move(fQueue.front());
        fQueue.pop_front();
        if (entry)
            entry->Task()->Execute();
    } catch (...) {
        HandleApplicationError(std::current_exception(), this);
    }
}

QString TPureAsyncExecutor::InfoDetails() const {
    QString queue;
    if (!fQueue.empty()) {
        QStringList items;
        for (std::size_t i = 0; i < fQueue.size() && i < kInfoItems; ++i)
            items << FormatWithObjects(u"%o", fQueue[i]);
        if (fQueue.size() > kInfoItems)
            items << QStringLiteral("...");
        queue = FormatWithObjects(u"%d: %s", qsizetype(fQueue.size()), items.join(u", "));
    }
    return FormatWithObjects(u"Name=%s, Queue=(%s)", fName, queue);
}
