#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;
struct MessengerSettings;

// One message of the relay's queue.
struct KakaoPhpMessage {
    qint64 id = 0;
    QString userId;
    QString utterance;

    // "[KakaoPhp #id] utterance", wherever the message is printed as text.
    QString toString() const;
    // Fails with AppError when the element is not a queued message.
    static KakaoPhpMessage fromJson(const QJsonValue& element);
};

// The client of the user's own PHP relay script ("api.php"): polls its queue and hands each new message to
// onMessage, and runs the relay's tests and token exchange for the settings screen. Failures of the caller-facing
// operations throw AppError; the API key never appears in their texts.
class KakaoPhpService : public QObject {
public:
    // The waits of the service. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds pollInterval{5000};
        std::chrono::milliseconds pollTimeout{10000};
        std::chrono::milliseconds requestTimeout{15000};
    };
    static Timing& timing();

    // The shared service of the process, made at first use.
    static KakaoPhpService& instance();

    explicit KakaoPhpService(QObject* parent = nullptr);
    ~KakaoPhpService() override;

    void init(const QString& apiKey, const QString& serverUrl, bool enabled = false);
    // Takes the relay's address, key and switch from the stored settings, then polls when it is switched on and
    // configured and stops otherwise. Start-up, the settings screen's first read and its save all come through here.
    void applySettings(const MessengerSettings& settings);
    bool isConfigured() const;
    bool isPolling() const;
    void startPolling();
    void stopPolling();
    // One look at the queue; never throws. A poll asked for while another runs is skipped.
    QCoro::Task<> poll();

    // The relay's "token_info" answer.
    QCoro::Task<QJsonObject> testConnection();
    QCoro::Task<> sendToSelf();
    QCoro::Task<> sendToUser(QString receiverUuid);
    QCoro::Task<> exchangeCode(QString code);

    QString serverUrl() const { return m_serverUrl; }
    bool enabled() const { return m_enabled; }
    qint64 lastId() const { return m_lastId; }

    // Called for each new message, in the order of the queue; it must return at once.
    std::function<void(const KakaoPhpMessage&)> onMessage;

private:
    QCoro::Task<QJsonObject> get(QString action);
    QCoro::Task<QJsonObject> post(QString action, QByteArray body);
    QCoro::Task<> postWithVerdict(QString action, QByteArray body, QString fallback);
    void requireConfigured() const;

    QString m_serverUrl;
    QString m_apiKey;
    qint64 m_lastId = 0;
    bool m_enabled = false;
    bool m_pollRunning = false;
    std::unique_ptr<QTimer> m_timer;
};
