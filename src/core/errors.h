#pragma once

#include <QException>
#include <QString>

// A failure of the application itself; survives the database worker thread with its message.
class AppError : public QException {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    void raise() const override { throw *this; }
    AppError* clone() const override { return new AppError(*this); }
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& message() const { return m_message; }
    // The text shown to users where a failure is displayed or sent.
    virtual QString displayText() const;

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text a failure shows to users: the program's own with "Exception: ", any other with its own text.
QString errorText(const std::exception& error);

// A failure reported by SQLite, with SQLite's own text.
class DbError : public AppError {
public:
    using AppError::AppError;
    void raise() const override { throw *this; }
    DbError* clone() const override { return new DbError(*this); }
};

// A failure outside the program (no connection, a time-out, an unreadable reply): shown with its own text, without
// the prefix of the program's own failures.
class PlatformError : public AppError {
public:
    using AppError::AppError;
    void raise() const override { throw *this; }
    PlatformError* clone() const override { return new PlatformError(*this); }
    QString displayText() const override { return message(); }
};
