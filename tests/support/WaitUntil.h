#pragma once

#include <chrono>
#include <functional>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// Runs a real event loop of the main thread, as the program's own loop would run, until done()
// holds or the time is up; returns done(). Callbacks queued for the main thread, timers and
// deferred deletions all run meanwhile.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// Lets the main loop handle what is pending now and what comes within the time.
inline void ProcessEventsFor(std::chrono::milliseconds time) {
    WaitUntil([] { return false; }, time);
}
