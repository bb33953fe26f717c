/*
 * Builds two captioned switches and a note line, fills them from BackgroundMode and passes clicks
 * straight back to it, so there is no separate save step. The stored state is read once, while the
 * band is being built. After that only the login switch is read again, following its own clicks.
 */
#include "ui/settings/background_run_band.h"

#include "platform/autostart.h"
#include "ui/common/background_mode.h"
#include "widgets/flow_layout.h"
#include "widgets/settings_parts.h"
#include "widgets/snackbar.h"
#include "widgets/switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// A switch with its caption after it; a click on the caption flips the switch, as on a check box.
QWidget* captionedSwitch(Switch* toggle, const QString& caption, QWidget* parent)
{
    // The switch arrives without a parent, so the pair adopts it here and deletes it with itself.
    // The caption is a separate label, which is why its text is also set as the switch's
    // accessible name.
    auto* pair = new QWidget(parent);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    toggle->setParent(pair);
    toggle->setAccessibleName(caption);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    auto* label = roleLabel(caption, u"stepText"_s, pair);
    label->setBuddy(toggle);
    row->addWidget(label, 0, Qt::AlignVCenter);
    return pair;
}
} // namespace

BackgroundRunBand::BackgroundRunBand(QWidget* parent) : QFrame(parent)
{
    setObjectName(u"backgroundRunBand"_s);
    setProperty("role", u"filterBand"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(2);

    auto* switches = new QWidget(this);
    auto* flow = new FlowLayout(switches, 20);
    flow->setContentsMargins(0, 0, 0, 0);
    m_keepBots = new Switch;
    m_keepBots->setObjectName(u"keepBotsOnCloseSwitch"_s);
    flow->addWidget(captionedSwitch(m_keepBots, u"창을 닫아도 메신저 봇 유지"_s, switches));
    m_startAtLogin = new Switch;
    m_startAtLogin->setObjectName(u"startAtLoginSwitch"_s);
    flow->addWidget(captionedSwitch(m_startAtLogin, u"로그인할 때 시작"_s, switches));
    column->addWidget(switches);

    m_reason = roleLabel(QString(), u"greyNote"_s, this);
    m_reason->setObjectName(u"trayUnavailableLabel"_s);
    column->addWidget(m_reason);

    const bool tray = BackgroundMode::trayAvailable();
    // The switch is on only if a tray exists and the setting is stored as on. With the setting on
    // but no tray, it shows off and disabled with the reason visible, and the stored setting is
    // left as it was.
    m_keepBots->setChecked(tray && BackgroundMode::keepBotsOnClose());
    m_keepBots->setEnabled(tray);
    m_keepBots->setToolTip(u"창을 닫으면 알림 영역(트레이)으로 숨기고 봇은 계속 응답합니다."_s);
    m_reason->setText(unavailableReason());
    m_reason->setVisible(!tray);
    m_startAtLogin->setChecked(BackgroundMode::startAtLogin());
    m_startAtLogin->setToolTip(u"로그인하면 창 없이 알림 영역에서 시작합니다."_s);

    // Clicks are connected last, after the initial values are in place.
    connect(m_keepBots, &Switch::clicked, this, &BackgroundRunBand::setKeepBots);
    connect(m_startAtLogin, &Switch::clicked, this, &BackgroundRunBand::setStartAtLogin);
}

QString BackgroundRunBand::unavailableReason() const
{
    if (BackgroundMode::trayAvailable())
        return {};
    return u"이 데스크톱에는 알림 영역(트레이)이 없어 창을 닫으면 봇도 멈춥니다."_s;
}

void BackgroundRunBand::setKeepBots(bool on)
{
    BackgroundMode::setKeepBotsOnClose(on);
}

void BackgroundRunBand::setStartAtLogin(bool on)
{
    // If turning it on fails and no start entry exists, the switch drops back to off and the
    // notice names the entry's location.
    const bool done = BackgroundMode::setStartAtLogin(on);
    // The switch shows what is there, whatever the request was.
    m_startAtLogin->setChecked(BackgroundMode::startAtLogin());
    if (!done)
        Snackbar::showFailure(this, u"시작 항목을 바꾸지 못했습니다: "_s + Autostart::entryLocation());
}
