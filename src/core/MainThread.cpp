#include "core/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace tavrel {

void runOnMainThread(std::function<void()> work, QObject* context) {
    runOnMainThreadAfter(0, std::move(work), context);
}

void runOnMainThreadAfter(int delayMs, std::function<void()> work, QObject* context) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto guarded = [work = std::move(work), guard, hasContext]() {
        if (hasContext && !guard) return;
        work();
    };
    // Timers must be started on the thread that owns them, so hop to the
    // main thread first and start the delay there.
    QMetaObject::invokeMethod(
        app,
        [guarded = std::move(guarded), delayMs, app]() mutable {
            if (delayMs <= 0)
                guarded();
            else
                QTimer::singleShot(delayMs, app, std::move(guarded));
        },
        Qt::QueuedConnection);
}

bool isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace tavrel
