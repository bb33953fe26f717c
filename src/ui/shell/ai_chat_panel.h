#pragma once

#include "core/assistant_command.h"
#include "core/models.h"
#include "services/ai/ai_service.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What the main window hands the panel. The callbacks stay valid after the panel is closed, so a command that
// stored something still refreshes the lists when its answer arrives late.
struct AiPanelHooks {
    std::function<QString()> screenName;
    std::function<void(int, int)> onNavigate;
    std::function<void()> onPartnerCreated;
    std::function<void()> onDocCreated;
    std::function<void()> onInvoiceRegistered;
};

// The assistant's conversation at the right edge of the main window: the user asks in Korean, the provider
// answers with one command, and the panel carries it out and reports every step as a bubble.
class AiChatPanel : public QFrame {
    Q_OBJECT
public:
    // The panel's waits. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds navigateDelay{300};
        std::chrono::milliseconds printDelay{800}; // lets the newly shown list load before printing
        std::chrono::milliseconds scrollDuration{300};
    };
    static Timing& timing();

    static const QString greeting;
    static const QStringList suggestions;

    explicit AiChatPanel(AiPanelHooks hooks, QWidget* parent = nullptr);
    ~AiChatPanel() override;

    const QList<AiMessage>& messages() const { return m_messages; }
    bool isLoading() const { return m_isLoading; }
    bool needsSetup() const { return m_needsSetup; }
    bool settingsLoaded() const { return m_settingsLoaded; }

    // Whole won with "," between groups of three digits and "-" in front of a negative amount.
    static QString fmtAmount(qint64 amount);

signals:
    // The stored settings have been read (once per opening).
    void settingsRead();
    // One send has run to its end.
    void sendFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSuggestions();
    QWidget* buildInputRow();

    QCoro::Task<> loadSettings();
    void send();
    QCoro::Task<> runSend(QString text);
    QCoro::Task<> handleResponse(QString reply);
    QCoro::Task<> createDoc(Assistant::Command command);
    QCoro::Task<> createPartner(Assistant::Command command);
    QCoro::Task<> registerInvoice(Assistant::Command command);
    QCoro::Task<> printDoc(Assistant::Command command);
    void navigateLater(int topIdx, int sideIdx);

    void addMessage(const QString& text, bool isError = false);
    void addUserMessage(const QString& text);
    void appendBubble(const AiMessage& message);
    void render();
    void scrollToBottom();

    AiPanelHooks m_hooks;
    QList<AiMessage> m_messages;
    std::optional<AiSettings> m_settings;
    bool m_settingsLoaded = false;
    bool m_isLoading = false;
    bool m_needsSetup = false;
    bool m_shownOnce = false;

    QLabel* m_setupWarning = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    QVBoxLayout* m_messageLayout = nullptr;
    QWidget* m_thinking = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_sendButton = nullptr;
};
