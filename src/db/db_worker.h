#pragma once

#include "db/db_helper.h"

#include <QException>
#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QThreadPool>
#include <memory>

namespace DbWorker {
// One thread that never expires; it owns the connection and runs requests in order.
QThreadPool* pool();

// Runs fn() on the worker and hands its result or exception to the future. The future comes
// from a promise rather than QtConcurrent, so a thread that waits on it can never steal the
// task and run it away from the thread that owns the connection.
template <typename Fn>
auto runOnWorker(Fn fn)
{
    using Result = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool()->start([promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                fn();
            else
                promise->addResult(fn());
        } catch (const QException& e) {
            promise->setException(e);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Runs fn(connection) on the worker, opening the connection first when needed; a failure to
// open reaches the future as DbError.
template <typename Fn>
auto run(Fn fn)
{
    return runOnWorker([fn = std::move(fn)]() mutable {
        QSqlDatabase db = DbHelper::db();
        return fn(db);
    });
}
} // namespace DbWorker
