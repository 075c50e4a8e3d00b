#pragma once
#include <QObject>
#include <functional>

namespace tavrel {

// Runs work on the main thread's event loop, from any thread. The work is
// always queued (never run inline), so callers may post from inside callbacks.
// With a context object the work is dropped if the context is gone by then.
void runOnMainThread(std::function<void()> work, QObject* context = nullptr);
void runOnMainThreadAfter(int delayMs, std::function<void()> work, QObject* context = nullptr);
bool isMainThread();

}  // namespace tavrel
