#pragma once
// Long work runs off the window's thread; what it draws or shows must happen on it.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <functional>

// Runs f on the application's own thread and returns once it has run: at once from that
// thread, through its event loop from any other.
inline void onWindowThread(const std::function<void()>& f)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        f();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), f, Qt::BlockingQueuedConnection);
}
