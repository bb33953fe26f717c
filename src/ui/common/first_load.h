#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// Every screen starts its first loads through this, at the end of its constructor: queued, so whoever made the
// screen can connect to its signals (loaded) before a read that finishes at once reports.
template <typename Load> void startFirstLoad(QObject* screen, Load&& load)
{
    QMetaObject::invokeMethod(screen, std::forward<Load>(load), Qt::QueuedConnection);
}
