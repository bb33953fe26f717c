#pragma once

#include <QFrame>

class QLabel;
class Switch;

// The messenger settings' band for running on without the window: "창을 닫아도 메신저 봇 유지" and
// "로그인할 때 시작". Both take effect at once and live in this computer's local settings, not in the
// record that "저장" stores.
class BackgroundRunBand : public QFrame {
    Q_OBJECT
public:
    explicit BackgroundRunBand(QWidget* parent = nullptr);

    // Why the first switch is off and disabled; empty where the desktop has a tray.
    QString unavailableReason() const;

private:
    void setKeepBots(bool on);
    void setStartAtLogin(bool on);

    Switch* m_keepBots;
    Switch* m_startAtLogin;
    QLabel* m_reason;
};
