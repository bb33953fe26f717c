#pragma once

#include "core/models.h"
#include "ui/settings/ai_provider_catalog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QFrame;

// "AI설정": choose the language-model provider, read how to get a key, enter and test the connection.
class AiSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AiSettingsScreen(QWidget* parent = nullptr);

    // The five provider identifiers in the order of their tiles.
    static QStringList providerIds();
    // The models offered as chips, in order; none for "custom".
    static QStringList suggestedModels(const QString& provider);
    // The help of a provider; any unknown identifier gets that of "custom".
    static const ProviderGuide& guide(const QString& provider);

    bool isLoading() const { return m_loading; }
    bool isTesting() const { return m_testing; }
    // Whether the test button shows the turning spinner in place of its icon.
    bool isSpinnerShown() const;
    bool isSavedShown() const { return m_saved; }
    QString provider() const { return m_provider; }
    std::optional<QString> testResult() const { return m_testResult; }
    bool testOk() const { return m_testOk; }
    bool isKeyObscured() const { return m_obscureKey; }
    bool needsApiKey() const;

    QLineEdit* apiKeyField() const { return m_apiKey; }
    QLineEdit* baseUrlField() const { return m_baseUrl; }
    QLineEdit* modelField() const { return m_model; }
    QPushButton* testButton() const { return m_testButton; }
    QPushButton* tile(const QString& provider) const { return m_tiles.value(provider); }
    // The chip of a suggested model of the selected provider, or nullptr.
    QPushButton* chip(const QString& model) const;
    // The chip drawn highlighted, or an empty text.
    QString highlightedChip() const;
    // The box that copies the selected provider's key page address, or nullptr when it has none.
    QPushButton* keyPageButton() const;
    // The settings "저장" stores: the three fields trimmed.
    AiSettings buildSettings() const;

    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> testConnection();
    void applyProviderDefaults(const QString& provider);
    void copyKeyPage();

signals:
    void loaded();
    void savedChanged(bool shown);
    void testFinished();

private:
    QWidget* buildBody();
    QWidget* buildTiles(QWidget* parent);
    QWidget* buildGuide(const QString& provider, QWidget* parent);
    QWidget* buildChips(const QString& provider, QWidget* parent);
    // Stores the settings; false, with a red notice, when the write failed.
    QCoro::Task<bool> store();
    void advanceSpinner();
    // Draws every part that depends on the screen's state again, as after any change of it.
    void redraw();

    bool m_loading = true;
    bool m_testing = false;
    bool m_testStarted = false; // from the click, through the save, to the end of the test
    bool m_saved = false;
    std::optional<QString> m_testResult;
    bool m_testOk = false;
    QString m_provider = QStringLiteral("claude");
    bool m_obscureKey = true;
    int m_spinnerStep = 0;

    QStackedWidget* m_stack;
    QLabel* m_savedMark;
    QPushButton* m_testButton;
    QTimer* m_spinner;
    QLineEdit* m_apiKey;
    QWidget* m_apiKeyCell;
    QPushButton* m_eye;
    QLineEdit* m_baseUrl;
    QLineEdit* m_model;
    QHash<QString, QPushButton*> m_tiles;
    QHash<QString, QWidget*> m_guides;
    QHash<QString, QWidget*> m_chipRows;
    QHash<QString, QList<QPushButton*>> m_chips;
    QFrame* m_resultCard;
    QLabel* m_resultIcon;
    QLabel* m_resultLabel;
};
