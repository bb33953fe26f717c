#include "ui/settings/ai_settings_screen.h"

#include "ui/settings/ai_provider_catalog.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "services/ai/ai_service.h"
#include "ui/common/first_load.h"
#include "widgets/card.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_header.h"
#include "widgets/settings_parts.h"
#include "widgets/snackbar.h"
#include "widgets/theme.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int savedMarkMs = 2000;
constexpr int copiedNoticeMs = 2000;
constexpr int spinnerFrameMs = 80;
// Shorter keys are not worth hiding and would mangle the text they were cut out of.
constexpr int shortestHiddenKey = 4;

QString hideKey(QString text, const QString& key)
{
    if (key.size() >= shortestHiddenKey)
        text.replace(key, u"••••"_s);
    return text;
}

// An icon glyph in front of a text, on one line.
QWidget* iconLine(const QString& icon, QLabel* text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* glyph = roleLabel(icon, u"guideIcon"_s, line);
    glyph->setAlignment(Qt::AlignTop);
    row->addWidget(glyph, 0, Qt::AlignTop);
    text->setParent(line);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return line;
}
} // namespace

QStringList AiSettingsScreen::providerIds()
{
    return AiProviders::ids();
}

QStringList AiSettingsScreen::suggestedModels(const QString& provider)
{
    return AiProviders::suggestedModels(provider);
}

const ProviderGuide& AiSettingsScreen::guide(const QString& provider)
{
    return AiProviders::guide(provider);
}

AiSettingsScreen::AiSettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"aiSettingsScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"AI 설정"_s, u"AI 제공자를 선택하고 연결 정보를 입력합니다."_s, this);
    m_savedMark = new QLabel(u"✔ 저장되었습니다"_s, header);
    m_savedMark->setObjectName(u"savedMarkLabel"_s);
    m_savedMark->setProperty("role", u"savedMark"_s);
    m_savedMark->hide();
    header->addTrailingWidget(m_savedMark);
    m_testButton = makeButton(u"연결 테스트"_s, u"outlined"_s, header);
    m_testButton->setObjectName(u"testConnectionButton"_s);
    m_testButton->setAutoDefault(true);
    m_testButton->setIcon(lineIcon(Glyph::Broadcast, Theme::Role::Primary));
    connect(m_testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    header->addTrailingWidget(m_testButton);
    auto* saveButton = makeButton(u"저장"_s, u"filled"_s, header);
    saveButton->setObjectName(u"saveAiSettingsButton"_s);
    saveButton->setAutoDefault(true);
    saveButton->setIcon(lineIcon(Glyph::Save, Theme::Role::OnColor));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    header->addTrailingWidget(saveButton);
    layout->addWidget(header);

    m_spinner = new QTimer(this);
    m_spinner->setInterval(spinnerFrameMs);
    connect(m_spinner, &QTimer::timeout, this, &AiSettingsScreen::advanceSpinner);

    m_stack = new QStackedWidget(this);
    auto* progressPage = new QWidget(m_stack);
    auto* progress = new QProgressBar(progressPage);
    progress->setObjectName(u"loadingProgressBar"_s);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    m_stack->addWidget(progressPage);
    m_stack->addWidget(buildBody());
    layout->addWidget(m_stack, 1);

    startFirstLoad(this, [this] { load(); });
}

QWidget* AiSettingsScreen::buildBody()
{
    auto* scroll = new CardColumn(u"aiSettingsScrollArea"_s, m_stack);
    auto addCard = [scroll](const QString& title) { return scroll->addSection(title); };

    Card* providers = addCard(u"AI 제공자 선택"_s);
    providers->addWidget(buildTiles(providers));

    Card* guideCard = addCard(u"제공자 안내"_s);
    for (const AiProviders::Tile& t : AiProviders::tiles()) {
        QWidget* panel = buildGuide(t.id, guideCard);
        m_guides.insert(t.id, panel);
        guideCard->addWidget(panel);
    }

    Card* connection = addCard(u"연결 정보"_s);
    auto addField = [&](const QString& caption, const QString& name, const QString& hint) {
        auto* cell = new QWidget(connection);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        cellLayout->addWidget(roleLabel(caption, u"fieldLabel"_s, cell));
        auto* edit = new QLineEdit(cell);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        cellLayout->addWidget(edit);
        connection->addWidget(cell);
        return std::pair{cell, edit};
    };
    std::tie(m_apiKeyCell, m_apiKey) = addField(u"API Key *"_s, u"apiKeyLineEdit"_s, QString());
    m_apiKey->setEchoMode(QLineEdit::Password);
    // The eye sits inside the field's right end and comes after it in the tab order.
    auto* inside = new QHBoxLayout(m_apiKey);
    inside->setContentsMargins(0, 0, 4, 0);
    inside->addStretch(1);
    m_eye = keyButton(QString(), m_apiKey);
    m_eye->setObjectName(u"eyeButton"_s);
    m_eye->setFixedSize(26, 22);
    m_eye->setAccessibleName(u"API Key 보기"_s); // an icon only; render() follows the state
    inside->addWidget(m_eye);
    m_apiKey->setTextMargins(0, 0, 28, 0);
    connect(m_eye, &QPushButton::clicked, this, [this] {
        m_obscureKey = !m_obscureKey;
        redraw();
    });
    m_baseUrl = addField(u"Base URL"_s, u"baseUrlLineEdit"_s, QString()).second;
    m_model = addField(u"모델명"_s, u"modelLineEdit"_s, QString()).second;
    for (const AiProviders::Tile& t : AiProviders::tiles()) {
        if (QWidget* chips = buildChips(t.id, connection)) {
            m_chipRows.insert(t.id, chips);
            connection->addWidget(chips);
        }
    }

    m_resultCard = new QFrame(scroll->content());
    m_resultCard->setObjectName(u"testResultCard"_s);
    auto* resultRow = new QHBoxLayout(m_resultCard);
    resultRow->setContentsMargins(16, 12, 16, 12);
    resultRow->setSpacing(10);
    m_resultIcon = roleLabel(QString(), u"resultIcon"_s, m_resultCard);
    m_resultIcon->setObjectName(u"testResultIconLabel"_s);
    resultRow->addWidget(m_resultIcon, 0, Qt::AlignTop);
    m_resultLabel = roleLabel(QString(), u"resultText"_s, m_resultCard);
    m_resultLabel->setObjectName(u"testResultLabel"_s);
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultRow->addWidget(m_resultLabel, 1);
    m_resultCard->hide();
    scroll->addWidget(m_resultCard);

    scroll->finish();
    return scroll;
}

QWidget* AiSettingsScreen::buildTiles(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* flow = new FlowLayout(area, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // One width for all, wide enough for the longest name in the bold of a selected tile.
    QFont bold = font();
    bold.setPixelSize(12);
    bold.setBold(true);
    int width = 136;
    for (const AiProviders::Tile& t : AiProviders::tiles())
        width = std::max(width, QFontMetrics(bold).horizontalAdvance(t.name) + 24);
    for (const AiProviders::Tile& t : AiProviders::tiles()) {
        auto* tile = keyButton(QString(), area);
        tile->setObjectName(t.id + u"TileButton"_s);
        tile->setProperty("role", u"providerTile"_s);
        tile->setProperty("selected", false);
        tile->setAccessibleName(t.name);
        tile->setFixedSize(width, 96);
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(4);
        auto* icon = roleLabel(t.icon, u"tileIcon"_s, tile);
        auto* name = roleLabel(t.name, u"tileName"_s, tile);
        name->setObjectName(u"tileNameLabel"_s);
        name->setProperty("selected", false);
        const std::optional<bool> free = guide(t.id).free;
        auto* badge = roleLabel(!free ? u"선택"_s : *free ? u"무료"_s : u"유료"_s, u"priceBadge"_s, tile);
        badge->setObjectName(u"priceBadgeLabel"_s);
        badge->setProperty("flag", !free ? u"none"_s : *free ? u"free"_s : u"paid"_s);
        for (QLabel* l : {icon, name, badge}) {
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(l, 0, Qt::AlignHCenter);
        }
        flow->addWidget(tile);
        m_tiles.insert(t.id, tile);
        connect(tile, &QPushButton::clicked, this, [this, id = t.id] { applyProviderDefaults(id); });
    }
    return area;
}

QWidget* AiSettingsScreen::buildGuide(const QString& provider, QWidget* parent)
{
    const ProviderGuide& g = guide(provider);
    auto* panel = new QWidget(parent);
    panel->setObjectName(provider + u"GuideWidget"_s);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(iconLine(u"ℹ️"_s, roleLabel(g.summary, u"guideSummary"_s, panel), panel));
    column->addWidget(divider(panel));
    column->addWidget(iconLine(u"🔑"_s, roleLabel(u"API Key 발급 방법"_s, u"guideHeading"_s, panel), panel));
    for (int i = 0; i < g.steps.size(); ++i)
        column->addWidget(numberedStep(i + 1, g.steps.at(i), QString(), panel));
    if (!g.keyPage.isEmpty()) {
        auto* box = keyButton(QString(), panel);
        box->setObjectName(u"keyPageButton"_s);
        box->setToolTip(u"클릭하면 주소를 클립보드에 복사합니다"_s);
        box->setAccessibleName(g.keyPage);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        auto* link = roleLabel(u"🔗"_s, u"keyPageIcon"_s, box);
        auto* address = roleLabel(g.keyPage, u"keyPageText"_s, box);
        address->setObjectName(u"keyPageLabel"_s);
        auto* copy = new QLabel(box);
        copy->setPixmap(lineIcon(Glyph::Copy, Theme::Role::Primary).pixmap(QSize(18, 18)));
        for (QLabel* l : {link, address, copy})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(link);
        row->addWidget(address, 1);
        row->addWidget(copy);
        box->setMinimumHeight(38);
        connect(box, &QPushButton::clicked, this, &AiSettingsScreen::copyKeyPage);
        column->addWidget(box);
    }
    column->addWidget(divider(panel));
    column->addWidget(
        iconLine(u"💰"_s, roleLabel(u"요금 안내 (1M = 100만 토큰 ≈ 75만 단어)"_s, u"guideHeading"_s, panel), panel));

    auto* table = new QFrame(panel);
    table->setObjectName(u"priceTableFrame"_s);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    // Cells ignore their text's width, so the columns keep the 2.5 : 1.5 : 1.5 : 2 ratio at any width.
    const QList<int> stretch{25, 15, 15, 20};
    const QStringList headings{u"모델"_s, u"입력"_s, u"출력"_s, u"특징"_s};
    auto addCell = [&](const QString& text, int row, int col, const QString& role, bool strong = false,
                       bool free = false) {
        auto* cell = roleLabel(text, role, table);
        // Set before the first polish, which reads them.
        cell->setProperty("ruled", row > 1);
        cell->setProperty("strong", strong);
        cell->setProperty("free", free);
        cell->setWordWrap(true);
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(cell, row, col);
    };
    for (int c = 0; c < headings.size(); ++c) {
        addCell(headings.at(c), 0, c, u"priceHeading"_s);
        grid->setColumnStretch(c, stretch.at(c));
    }
    for (int r = 0; r < g.prices.size(); ++r) {
        const ProviderGuide::Price& price = g.prices.at(r);
        addCell(price.model, r + 1, 0, u"priceCell"_s, true);
        addCell(price.input, r + 1, 1, u"priceCell"_s);
        addCell(price.output, r + 1, 2, u"priceCell"_s);
        addCell(price.note, r + 1, 3, u"priceCell"_s, false, price.note.contains(u"무료"_s));
    }
    column->addWidget(table);

    auto* cost = new QFrame(panel);
    cost->setObjectName(u"costLineFrame"_s);
    const bool free = g.free.value_or(false);
    cost->setProperty("free", free);
    auto* costRow = new QHBoxLayout(cost);
    costRow->setContentsMargins(12, 8, 12, 8);
    costRow->setSpacing(8);
    auto* costIcon = roleLabel(free ? u"✔"_s : u"💳"_s, u"costIcon"_s, cost);
    costIcon->setProperty("free", free);
    auto* costText = roleLabel(g.costLine, u"costText"_s, cost);
    costText->setObjectName(u"costLineLabel"_s);
    costText->setProperty("free", free);
    costText->setWordWrap(true);
    costRow->addWidget(costIcon, 0, Qt::AlignTop);
    costRow->addWidget(costText, 1);
    column->addWidget(cost);
    return panel;
}

QWidget* AiSettingsScreen::buildChips(const QString& provider, QWidget* parent)
{
    const QStringList models = suggestedModels(provider);
    if (models.isEmpty())
        return nullptr;
    auto* area = new QWidget(parent);
    area->setObjectName(provider + u"ChipsWidget"_s);
    auto* flow = new FlowLayout(area, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* caption = roleLabel(u"추천: "_s, u"fieldLabel"_s, area);
    caption->setMinimumHeight(24);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    flow->addWidget(caption);
    for (const QString& model : models) {
        auto* chip = keyButton(model, area);
        chip->setObjectName(u"modelChipButton"_s);
        chip->setProperty("role", u"modelChip"_s);
        chip->setProperty("selected", false);
        flow->addWidget(chip);
        m_chips[provider].append(chip);
        connect(chip, &QPushButton::clicked, this, [this, model] {
            m_model->setText(model);
            redraw();
        });
    }
    return area;
}

QPushButton* AiSettingsScreen::chip(const QString& model) const
{
    for (QPushButton* c : m_chips.value(m_provider)) {
        if (c->text() == model)
            return c;
    }
    return nullptr;
}

QString AiSettingsScreen::highlightedChip() const
{
    for (QPushButton* c : m_chips.value(m_provider)) {
        if (c->property("selected").toBool())
            return c->text();
    }
    return {};
}

QPushButton* AiSettingsScreen::keyPageButton() const
{
    QWidget* panel = m_guides.value(m_provider, m_guides.value(u"custom"_s));
    return panel ? panel->findChild<QPushButton*>(u"keyPageButton"_s) : nullptr;
}

bool AiSettingsScreen::isSpinnerShown() const
{
    return m_spinner->isActive();
}

bool AiSettingsScreen::needsApiKey() const
{
    return m_provider != u"ollama"_s;
}

AiSettings AiSettingsScreen::buildSettings() const
{
    AiSettings settings;
    settings.provider = m_provider;
    settings.api_key = m_apiKey->text().trimmed();
    settings.base_url = m_baseUrl->text().trimmed();
    settings.model = m_model->text().trimmed();
    return settings;
}

void AiSettingsScreen::applyProviderDefaults(const QString& provider)
{
    m_provider = provider;
    m_baseUrl->setText(AiSettings::defaultBaseUrl(provider));
    m_model->setText(AiSettings::defaultModel(provider));
    redraw();
}

void AiSettingsScreen::copyKeyPage()
{
    const QString address = guide(m_provider).keyPage;
    if (address.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(address);
    Snackbar::showSuccess(this, u"링크가 클립보드에 복사됐습니다"_s, copiedNoticeMs);
}

void AiSettingsScreen::redraw()
{
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        const bool selected = it.key() == m_provider;
        setStyleFlag(it.value(), "selected", selected);
        setStyleFlag(it.value()->findChild<QLabel*>(u"tileNameLabel"_s), "selected", selected);
    }
    // An unknown stored provider is served like "custom", so it gets that help.
    const QString shownGuide = m_guides.contains(m_provider) ? m_provider : u"custom"_s;
    for (auto it = m_guides.cbegin(); it != m_guides.cend(); ++it)
        it.value()->setVisible(it.key() == shownGuide);

    m_apiKeyCell->setVisible(needsApiKey());
    m_apiKey->setEchoMode(m_obscureKey ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(lineIcon(m_obscureKey ? Glyph::Eye : Glyph::EyeOff, Theme::Role::Secondary));
    m_eye->setToolTip(m_obscureKey ? u"API Key 보기"_s : u"API Key 숨기기"_s);
    m_eye->setAccessibleName(m_eye->toolTip());

    const QString model = m_model->text();
    for (auto it = m_chipRows.cbegin(); it != m_chipRows.cend(); ++it)
        it.value()->setVisible(it.key() == m_provider);
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
        for (QPushButton* c : it.value())
            setStyleFlag(c, "selected", c->text() == model);
    }

    m_savedMark->setVisible(m_saved);
    m_testButton->setEnabled(!m_testing);
    if (m_testing) {
        if (!m_spinner->isActive()) {
            m_spinnerStep = 0;
            m_testButton->setIcon(spinnerIcon(m_spinnerStep));
            m_spinner->start();
        }
    } else if (m_spinner->isActive()) {
        m_spinner->stop();
        m_testButton->setIcon(lineIcon(Glyph::Broadcast, Theme::Role::Primary));
    }

    m_resultCard->setVisible(m_testResult.has_value());
    if (m_testResult) {
        setStyleFlag(m_resultCard, "ok", m_testOk);
        setStyleFlag(m_resultIcon, "ok", m_testOk);
        setStyleFlag(m_resultLabel, "ok", m_testOk);
        m_resultIcon->setText(m_testOk ? u"✔"_s : u"✖"_s);
        m_resultLabel->setText(*m_testResult);
    }
}

void AiSettingsScreen::advanceSpinner()
{
    m_spinnerStep = (m_spinnerStep + 1) % 12;
    m_testButton->setIcon(spinnerIcon(m_spinnerStep));
}

QCoro::Task<> AiSettingsScreen::load()
{
    QPointer<AiSettingsScreen> self(this);
    std::optional<AiSettings> stored;
    QString failure;
    try {
        stored = co_await DbHelper::getAiSettings();
    } catch (const AppError& e) {
        failure = e.displayText();
    }
    if (!self)
        co_return;
    if (stored) {
        m_provider = stored->provider;
        m_apiKey->setText(stored->api_key);
        m_baseUrl->setText(stored->base_url);
        m_model->setText(stored->model);
        redraw();
    } else {
        applyProviderDefaults(u"claude"_s);
    }
    m_loading = false;
    m_stack->setCurrentIndex(1);
    // Saving the defaults shown after a failed read would overwrite the stored settings, so say so.
    if (!failure.isEmpty())
        Snackbar::showFailure(this, u"AI 설정을 불러오지 못했습니다: "_s + failure);
    emit loaded();
}

QCoro::Task<bool> AiSettingsScreen::store()
{
    QPointer<AiSettingsScreen> self(this);
    const AiSettings settings = buildSettings();
    try {
        co_await DbHelper::saveAiSettings(settings);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"저장 실패: "_s + hideKey(e.displayText(), settings.api_key));
        co_return false;
    }
    if (!self)
        co_return false;
    m_saved = true;
    redraw();
    emit savedChanged(true);
    // Each save hides the mark 2 seconds after itself, also when a later save showed it again.
    QTimer::singleShot(savedMarkMs, this, [this] {
        m_saved = false;
        redraw();
        emit savedChanged(false);
    });
    co_return true;
}

QCoro::Task<> AiSettingsScreen::save()
{
    if (m_loading)
        co_return;
    co_await store();
}

QCoro::Task<> AiSettingsScreen::testConnection()
{
    if (m_loading || m_testStarted)
        co_return;
    m_testStarted = true;
    QPointer<AiSettingsScreen> self(this);
    const bool stored = co_await store();
    if (!self)
        co_return;
    if (!stored) {
        m_testStarted = false;
        co_return;
    }
    m_testing = true;
    m_testResult.reset();
    redraw();

    const AiSettings settings = buildSettings();
    QString result;
    bool ok = false;
    try {
        const QString reply = co_await AiService::testConnection(settings);
        result = u"✅ 연결 성공: "_s + reply;
        ok = true;
    } catch (const AppError& e) {
        result = u"❌ 오류: "_s + e.displayText();
    } catch (const std::exception& e) {
        result = u"❌ 오류: "_s + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_testOk = ok;
    // Some providers repeat the key they refused; it is never shown.
    m_testResult = hideKey(result, settings.api_key);
    m_testing = false;
    m_testStarted = false;
    redraw();
    emit testFinished();
}
