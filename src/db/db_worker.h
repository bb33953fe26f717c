#pragma once

#include "db/db_helper.h"

#include <QFuture>
#include <QSqlDatabase>
#include <QtConcurrent/QtConcurrentRun>

class QThreadPool;

namespace DbWorker {
// One thread that never expires; it owns the connection and runs requests in order.
QThreadPool* pool();

// Runs fn(connection) on the worker. The connection is opened first if needed; a failure to
// open reaches the future as DbError.
template <typename Fn>
auto run(Fn fn)
{
    return QtConcurrent::run(pool(), [fn = std::move(fn)]() mutable {
        QSqlDatabase db = DbHelper::db();
        return fn(db);
    });
}
} // namespace DbWorker
