#pragma once

#include <QException>
#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <exception>
#include <functional>
#include <memory>

// The one database worker: a thread that never expires, owns the connection and runs tasks in the order queued.
// Results travel through promises rather than QtConcurrent, so a thread that waits on a future can never steal
// the task and run it away from the thread that owns the connection.
namespace DbWorker {
namespace detail {
void post(std::function<void()> task);
// Runs task with the open connection, opening it first when needed; when it cannot be opened, failed receives
// the error instead.
void postWithConnection(std::function<void(QSqlDatabase&)> task, std::function<void(const std::exception_ptr&)> failed);

template <typename Result, typename Fn> void settle(QPromise<Result>& promise, Fn& fn)
{
    try {
        if constexpr (std::is_void_v<Result>)
            fn();
        else
            promise.addResult(fn());
    } catch (const QException& e) {
        promise.setException(e);
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}
} // namespace detail

// Runs fn() on the worker and hands its result or exception to the future.
template <typename Fn> auto runOnWorker(Fn fn)
{
    using Result = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    detail::post([promise, fn = std::move(fn)]() mutable { detail::settle(*promise, fn); });
    return future;
}

// Runs fn(connection) on the worker; a failure to open the connection reaches the future as DbError.
template <typename Fn> auto run(Fn fn)
{
    using Result = std::invoke_result_t<Fn, QSqlDatabase&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    detail::postWithConnection(
        [promise, fn = std::move(fn)](QSqlDatabase& db) mutable {
            auto withDb = [&] { return fn(db); };
            detail::settle(*promise, withDb);
        },
        [promise](const std::exception_ptr& error) {
            promise->setException(error);
            promise->finish();
        });
    return future;
}
} // namespace DbWorker
