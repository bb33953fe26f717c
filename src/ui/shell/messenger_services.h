#pragma once

#include "core/models.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The messenger bots that run while the main window is open: Telegram, the KakaoTalk channel, KakaoTalk direct and
// the PHP relay. The bots themselves are process-wide; this object starts them once, reports what they store and
// stops them when it goes, and sends the KakaoTalk notices of what the assistant stored.
class MessengerServices : public QObject {
    Q_OBJECT
public:
    // In the order they start and stop.
    enum class Bot { Telegram, KakaoChannel, KakaoDirect, KakaoRelay };
    Q_ENUM(Bot)

    explicit MessengerServices(QObject* parent = nullptr);
    ~MessengerServices() override;

    // Points the bots' "stored something" callbacks at this object's signals; a callback after it is gone does
    // nothing.
    void wireCallbacks();
    // Starts the bots, then reads the stored settings for the relay; once.
    void start();
    // Stops the bots in the order they were started, when this object started them.
    void stop();
    bool isStarted() const { return m_started; }
    // The names of the bots that answer now, as the tray's tooltip lists them: Telegram only with its settings
    // switched on and filled in, as its poller runs either way.
    static QStringList answeringBots(const std::optional<MessengerSettings>& settings);

    // The KakaoTalk notices of a document or an invoice the assistant stored.
    static void noticeDocCreated();
    static void noticeInvoiceRegistered();

signals:
    void docCreated();
    void invoiceRegistered();
    // The relay's settings were read after start, or reading them failed.
    void settingsRead();
    // One bot was stopped.
    void stopped(MessengerServices::Bot bot);

private:
    QCoro::Task<> startRelay();

    bool m_started = false;
};
