// The AI settings screen against the real database and a scripted provider on 127.0.0.1: loading, the provider
// tiles and their defaults, the model chips, saving, the connection test, the key page copy and the keyboard.
#include "fakes/fake_http_server.h"
#include "services/ai/ai_service.h"
#include "support/test_support.h"
#include "ui/settings/ai_settings_screen.h"
#include "widgets/snackbar.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// A distinctive value, so tests can search notices and results for it and show that the key never
// reaches visible text. Several tests type it with blanks around it and expect exactly this string
// in the database or the request header.
const QString secretKey = u"sk-SECRET-4f9a"_s;

// Builds a minimal chat reply, {"choices":[{"message":{"role":"assistant","content":text}}]}. The
// connection test is expected to show the content string after its success prefix.
QByteArray openAiReply(const QString& text)
{
    const QJsonObject message{{u"role"_s, u"assistant"_s}, {u"content"_s, text}};
    return QJsonDocument(QJsonObject{{u"choices"_s, QJsonArray{QJsonObject{{u"message"_s, message}}}}}).toJson();
}

// Builds the error counterpart, {"error":{"message":text}}. The 401 row of connectionTest_data()
// puts the key inside the message, to check that the screen masks a key the provider repeats.
QByteArray openAiError(const QString& text)
{
    return QJsonDocument(QJsonObject{{u"error"_s, QJsonObject{{u"message"_s, text}}}}).toJson();
}

// Returns the row when the table holds exactly one. With no row or several it returns an empty
// map, whose lookups give empty strings, so a comparison with a non-empty expected value also
// fails if a save added a second row.
QVariantMap storedSettings()
{
    const auto rows = selectSql(u"SELECT provider, api_key, base_url, model FROM ai_settings"_s);
    return rows.size() == 1 ? rows.first() : QVariantMap();
}

// Inserts a row and does not replace one, so it relies on init() having emptied the table. Call it
// before the screen is opened, because the tests expect the values from the load.
void storeSettings(const QString& provider, const QString& key, const QString& url, const QString& model)
{
    execSql(u"INSERT INTO ai_settings (provider, api_key, base_url, model) VALUES (?, ?, ?, ?)"_s,
            {provider, key, url, model});
}
} // namespace

// Qt Test runs the private slots in order, with init() and cleanup() around each test and each
// data row. A test prepares the table or a local server, opens the screen with open(), drives it
// through its widgets, and then compares the screen with the stored row. The window in m_window is
// the state a test leaves behind for cleanup().
class TestAiSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Comes first because init() already runs SQL before the first test. If this check fails,
        // Qt Test runs none of the test functions.
        QVERIFY(m_docs.use());
        // The look (bold cells, colours, sizes) comes from the application's stylesheet.
        Theme::apply(*qApp);
    }

    // Runs before each data row too, not just before each test function, so no row sees settings
    // saved by an earlier one.
    void init() { execSql(u"DELETE FROM ai_settings"_s); }

    // Runs even when a failed QVERIFY has returned from the test early. That is why the clean-up
    // stands here and not at the end of the tests.
    void cleanup()
    {
        // Lifts the refusal that failedSaveShowsTheReasonAndKeepsTheFields() sets up. If it
        // stayed, later tests that insert a settings row would fail for an unrelated reason.
        allowWrites();
        // The screen is a child of this window and goes with it. Deleting a null pointer does
        // nothing, so a test that failed before making a window is handled; the reset below
        // prevents a second delete after the next test.
        delete m_window;
        m_window = nullptr;
    }

    void showsOnlyProgressUntilLoadedThenClaudeDefaults()
    {
        m_window = new QWidget;
        // The gate has to exist before the screen is built. Otherwise the load could finish before
        // the progress state is checked.
        WorkerGate gate;
        auto* screen = new AiSettingsScreen(m_window);
        // Attached while the gate still holds the load back, so the signal cannot arrive before
        // the spy listens.
        QSignalSpy loaded(screen, &AiSettingsScreen::loaded);
        showInWindow(*m_window, screen, QSize(1100, 750));
        // Runs the event loop for a moment, so a load that was not really held back would have the
        // chance to finish and fail the next check.
        QTest::qWait(50);
        QVERIFY(screen->isLoading());
        QVERIFY(screen->findChild<QProgressBar*>(u"loadingProgressBar"_s)->isVisible());
        QVERIFY(!screen->apiKeyField()->isVisible());
        gate.release();
        QTRY_COMPARE(loaded.count(), 1);

        QVERIFY(!screen->isLoading());
        QCOMPARE(screen->provider(), u"claude"_s);
        QCOMPARE(screen->baseUrlField()->text(), u"https://api.anthropic.com"_s);
        QCOMPARE(screen->modelField()->text(), u"claude-sonnet-4-6"_s);
        QVERIFY(screen->apiKeyField()->text().isEmpty());
        QVERIFY(screen->apiKeyField()->isVisible());
        QCOMPARE(screen->apiKeyField()->echoMode(), QLineEdit::Password);
        QVERIFY(screen->tile(u"claude"_s)->property("selected").toBool());
        QCOMPARE(screen->highlightedChip(), u"claude-sonnet-4-6"_s);
        QVERIFY(!screen->isSavedShown());
        QVERIFY(!screen->testResult());
        // Nothing is stored by opening.
        QCOMPARE(countRows(u"ai_settings"_s), 0);
    }

    // Empty address and model fields in a stored record stay empty. The defaults belong to the
    // case without a record and to a click on a tile, so loading must not fill them in for the
    // user.
    void storedRecordLoadsUnchanged()
    {
        storeSettings(u"openai"_s, u"k-1234"_s, QString(), QString());
        auto* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->provider(), u"openai"_s);
        QCOMPARE(screen->apiKeyField()->text(), u"k-1234"_s);
        QVERIFY(screen->baseUrlField()->text().isEmpty());
        QVERIFY(screen->modelField()->text().isEmpty());
        QVERIFY(screen->tile(u"openai"_s)->property("selected").toBool());
        QVERIFY(!screen->tile(u"claude"_s)->property("selected").toBool());
        // The model field is empty and so matches no suggested model, which leaves every chip
        // unhighlighted.
        QVERIFY(screen->highlightedChip().isEmpty());
    }

    // The stored "Claude" differs from the id "claude" just by its capital letter. The comparison
    // is case-sensitive, so no tile is selected, and saving without a choice must write back the
    // same spelling and not normalise it.
    void unknownStoredProviderIsKept()
    {
        storeSettings(u"Claude"_s, u"k-1234"_s, u"http://127.0.0.1:9"_s, u"m"_s);
        auto* screen = open();
        QVERIFY(screen);
        for (const QString& id : AiSettingsScreen::providerIds())
            QVERIFY(!screen->tile(id)->property("selected").toBool());
        // Served like "custom": its help, a key field, no chips.
        QVERIFY(screen->findChild<QWidget*>(u"customGuideWidget"_s)->isVisible());
        QVERIFY(screen->apiKeyField()->isVisible());
        // chip() gives null for a name that has no chip, so this shows that the stored model "m"
        // was not turned into one.
        QVERIFY(!screen->chip(u"m"_s));
        clickButton(screen, u"saveAiSettingsButton"_s);
        QTRY_VERIFY(screen->isSavedShown());
        QCOMPARE(storedSettings().value(u"provider"_s).toString(), u"Claude"_s);
    }

    // One row per provider. An empty keyPage means that no copy button is expected, and keyShown
    // is false just for "ollama", whose key field is hidden.
    void tileAppliesTheProviderDefaults_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("keyShown");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("keyPage");
        QTest::newRow("claude") << u"claude"_s << u"https://api.anthropic.com"_s << u"claude-sonnet-4-6"_s << true
                                << u"유료"_s << u"https://console.anthropic.com/settings/keys"_s;
        QTest::newRow("openai") << u"openai"_s << u"https://api.openai.com"_s << u"gpt-4o-mini"_s << true << u"유료"_s
                                << u"https://platform.openai.com/api-keys"_s;
        QTest::newRow("gemini") << u"gemini"_s << u"https://generativelanguage.googleapis.com"_s
                                << u"gemini-flash-latest"_s << true << u"무료"_s
                                << u"https://aistudio.google.com/app/apikey"_s;
        QTest::newRow("ollama") << u"ollama"_s << u"http://localhost:11434"_s << u"llama3.2"_s << false << u"무료"_s
                                << u"https://ollama.com/download"_s;
        // Empty address and model are the expected result here: choosing "custom" clears what the
        // previous provider left in those two fields.
        QTest::newRow("custom") << u"custom"_s << QString() << QString() << true << u"선택"_s << QString();
    }

    void tileAppliesTheProviderDefaults()
    {
        QFETCH(QString, provider);
        QFETCH(QString, baseUrl);
        QFETCH(QString, model);
        QFETCH(bool, keyShown);
        QFETCH(QString, badge);
        QFETCH(QString, keyPage);
        // Start on another provider, so every row sees its fields replaced.
        storeSettings(provider == u"openai"_s ? u"claude"_s : u"openai"_s, u"typed-key"_s, u"http://old"_s,
                      u"old-model"_s);
        auto* screen = open();
        QVERIFY(screen);
        QPushButton* tile = screen->tile(provider);
        QCOMPARE(tile->findChild<QLabel*>(u"priceBadgeLabel"_s)->text(), badge);
        QTest::mouseClick(tile, Qt::LeftButton);

        QCOMPARE(screen->provider(), provider);
        QCOMPARE(screen->baseUrlField()->text(), baseUrl);
        QCOMPARE(screen->modelField()->text(), model);
        // The click replaces address and model but not the key. This holds for "ollama" as well,
        // where the key stays in a field that is no longer visible.
        QCOMPARE(screen->apiKeyField()->text(), u"typed-key"_s);
        QCOMPARE(screen->apiKeyField()->isVisible(), keyShown);
        QVERIFY(tile->property("selected").toBool());
        QVERIFY(tile->findChild<QLabel*>(u"tileNameLabel"_s)->property("selected").toBool());
        for (const QString& id : AiSettingsScreen::providerIds()) {
            QCOMPARE(screen->tile(id)->property("selected").toBool(), id == provider);
            QCOMPARE(screen->findChild<QWidget*>(id + u"GuideWidget"_s)->isVisible(), id == provider);
        }
        // The chip of the default model is the highlighted one; "custom" has none.
        const QStringList chips = AiSettingsScreen::suggestedModels(provider);
        QCOMPARE(chips.isEmpty(), provider == u"custom"_s);
        // For "custom" both sides are empty: no chip is highlighted and the default model is an
        // empty string.
        QCOMPARE(screen->highlightedChip(), model);
        for (const QString& name : chips)
            QVERIFY(screen->chip(name)->isVisible());
        QPushButton* copy = screen->keyPageButton();
        // Asked for after the click, since the button belongs to the chosen provider. Null is the
        // proper answer for "custom", so the label is read just when a button exists.
        QCOMPARE(copy != nullptr, !keyPage.isEmpty());
        if (copy)
            QCOMPARE(copy->findChild<QLabel*>(u"keyPageLabel"_s)->text(), keyPage);
    }

    void guideShowsStepsPricesAndCostLine()
    {
        auto* screen = open();
        QVERIFY(screen);
        QTest::mouseClick(screen->tile(u"gemini"_s), Qt::LeftButton);
        auto* guide = screen->findChild<QWidget*>(u"geminiGuideWidget"_s);
        QStringList steps;
        // The labels come in the order of the widget tree, so steps.at(0) is the first step as
        // long as the guide creates its labels in reading order.
        for (QLabel* step : guide->findChildren<QLabel*>(u"stepLabel"_s))
            steps.append(step->text());
        QCOMPARE(steps.size(), 4);
        QCOMPARE(steps.at(0), u"https://aistudio.google.com/app/apikey 접속 → 구글 로그인"_s);
        QVERIFY(steps.at(2).contains(u"AIza"_s));

        auto* grid = qobject_cast<QGridLayout*>(guide->findChild<QFrame*>(u"priceTableFrame"_s)->layout());
        QVERIFY(grid);
        // One heading row and three models. This is checked before the cells are read, because
        // itemAtPosition() returns null for an empty position and cell() would then dereference
        // it.
        QCOMPARE(grid->rowCount(), 4);
        auto cell = [&](int row, int column) {
            return qobject_cast<QLabel*>(grid->itemAtPosition(row, column)->widget());
        };
        QStringList headings;
        for (int c = 0; c < 4; ++c)
            headings.append(cell(0, c)->text());
        QCOMPARE(headings, (QStringList{u"모델"_s, u"입력"_s, u"출력"_s, u"특징"_s}));
        QCOMPARE(cell(2, 0)->text(), u"gemini-2.5-flash"_s);
        QCOMPARE(cell(2, 1)->text(), u"무료 (분당 10req)"_s);
        QCOMPARE(cell(3, 3)->text(), u"구버전 키 호환"_s);
        QVERIFY(cell(1, 0)->font().bold());

        auto* cost = guide->findChild<QLabel*>(u"costLineLabel"_s);
        QCOMPARE(cost->text(), u"무료 사용 가능 (gemini-3.5-flash 기준 분당 10회, 일 1,500회 무료)"_s);
        QVERIFY(cost->property("free").toBool());

        // A note that mentions "무료" is green, others not; a paid provider's cost line is orange.
        QTest::mouseClick(screen->tile(u"custom"_s), Qt::LeftButton);
        auto* custom = qobject_cast<QGridLayout*>(
            screen->findChild<QWidget*>(u"customGuideWidget"_s)->findChild<QFrame*>(u"priceTableFrame"_s)->layout());
        // Column 3 is the note column, the last of the four. Row 1 carries a note with "무료" and
        // row 2 is the one compared with it.
        auto customCell = [&](int row) { return qobject_cast<QLabel*>(custom->itemAtPosition(row, 3)->widget()); };
        QCOMPARE(customCell(1)->text(), u"로컬 · 무료"_s);
        // Compares the two colours with each other and not with fixed values, so a change of the
        // theme's shades does not break the test.
        QVERIFY(customCell(1)->palette().color(QPalette::WindowText) !=
                customCell(2)->palette().color(QPalette::WindowText));
        // The guide is found although "custom" is selected: the guides of the other providers
        // exist but are hidden, so their properties can be read without another click.
        auto* claudeCost = screen->findChild<QWidget*>(u"claudeGuideWidget"_s)->findChild<QLabel*>(u"costLineLabel"_s);
        QVERIFY(!claudeCost->property("free").toBool());
    }

    // The highlight follows the last redraw and not each keystroke. Here it goes from
    // "gpt-4o-mini" to "gpt-4o" by a chip, stays there while "o4-mini" is typed, and moves to
    // "o4-mini" when the eye button redraws the screen.
    void chipsSetTheModelAndOnlyARedrawMovesTheHighlight()
    {
        auto* screen = open();
        QVERIFY(screen);
        QTest::mouseClick(screen->tile(u"openai"_s), Qt::LeftButton);
        QCOMPARE(screen->highlightedChip(), u"gpt-4o-mini"_s);
        QTest::mouseClick(screen->chip(u"gpt-4o"_s), Qt::LeftButton);
        QCOMPARE(screen->modelField()->text(), u"gpt-4o"_s);
        QCOMPARE(screen->highlightedChip(), u"gpt-4o"_s);

        typeInto(screen->modelField(), u"o4-mini"_s);
        QCOMPARE(screen->highlightedChip(), u"gpt-4o"_s);
        // Any later redraw compares with the text as it then is.
        clickButton(screen, u"eyeButton"_s);
        QCOMPARE(screen->highlightedChip(), u"o4-mini"_s);
    }

    void eyeFlipsTheMask()
    {
        auto* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->apiKeyField()->echoMode(), QLineEdit::Password);
        clickButton(screen, u"eyeButton"_s);
        QCOMPARE(screen->apiKeyField()->echoMode(), QLineEdit::Normal);
        clickButton(screen, u"eyeButton"_s);
        QCOMPARE(screen->apiKeyField()->echoMode(), QLineEdit::Password);
    }

    // The key is typed under the default provider and then hidden by "ollama", yet it must still
    // be saved. Trimming removes outer blanks and tabs, so "\tmistral  " is stored as "mistral",
    // while the slash at the end of the address is kept.
    void saveTrimsAndKeepsTheKeyOfAnotherProvider()
    {
        auto* screen = open();
        QVERIFY(screen);
        typeInto(screen->apiKeyField(), u"  "_s + secretKey + u" "_s);
        QTest::mouseClick(screen->tile(u"ollama"_s), Qt::LeftButton);
        QVERIFY(!screen->apiKeyField()->isVisible());
        typeInto(screen->baseUrlField(), u" http://127.0.0.1:11434/ "_s);
        typeInto(screen->modelField(), u"\tmistral  "_s);
        clickButton(screen, u"saveAiSettingsButton"_s);
        QTRY_VERIFY(screen->isSavedShown());
        QVERIFY(screen->findChild<QLabel*>(u"savedMarkLabel"_s)->isVisible());
        const QVariantMap stored = storedSettings();
        QCOMPARE(stored.value(u"provider"_s).toString(), u"ollama"_s);
        QCOMPARE(stored.value(u"api_key"_s).toString(), secretKey);
        QCOMPARE(stored.value(u"base_url"_s).toString(), u"http://127.0.0.1:11434/"_s);
        QCOMPARE(stored.value(u"model"_s).toString(), u"mistral"_s);
        // The fields keep what was typed; a second save updates the one row.
        QCOMPARE(screen->modelField()->text(), u"\tmistral  "_s);
        clickButton(screen, u"saveAiSettingsButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isSavedShown(), 5000);
        QCOMPARE(countRows(u"ai_settings"_s), 1);
    }

    void failedSaveShowsTheReasonAndKeepsTheFields()
    {
        Fakes::ScriptedHttpServer provider;
        QVERIFY(provider.start());
        // A good answer is ready, so if the connection test went on after the failed save, it
        // would reach the server and show up in provider.requests.
        provider.script({{200, openAiReply(u"연결 성공"_s)}});
        auto* screen = open();
        QVERIFY(screen);
        QTest::mouseClick(screen->tile(u"custom"_s), Qt::LeftButton);
        typeInto(screen->apiKeyField(), secretKey);
        typeInto(screen->baseUrlField(), provider.url());
        typeInto(screen->modelField(), u" m1 "_s);
        // Set after the screen has loaded. The table is empty at this point, so the save has to
        // insert a row and meets the refusal.
        refuseWrites(u"BEFORE INSERT ON ai_settings"_s);

        // Both buttons save first and must report a refused save in the same way, so one set of
        // checks serves both.
        for (const QString& button : {u"saveAiSettingsButton"_s, u"testConnectionButton"_s}) {
            // Without this, the notice left by the first button could satisfy the wait meant for
            // the second.
            if (auto* old = Snackbar::current(screen))
                old->dismiss();
            clickButton(screen, button);
            QTRY_VERIFY(Snackbar::current(screen));
            auto* notice = Snackbar::current(screen);
            QCOMPARE(notice->kind(), Snackbar::Kind::Failure);
            QVERIFY2(notice->text().startsWith(u"저장 실패: "_s), qPrintable(notice->text()));
            QVERIFY(notice->text().contains(u"refused"_s));
            QVERIFY(!notice->text().contains(secretKey));
            QVERIFY(!screen->isSavedShown());
            QCOMPARE(screen->apiKeyField()->text(), secretKey);
            QCOMPARE(screen->baseUrlField()->text(), provider.url());
            QCOMPARE(screen->modelField()->text(), u" m1 "_s);
            QCOMPARE(screen->provider(), u"custom"_s);
        }
        // The test stops at the failed save: the provider is never asked.
        QVERIFY(provider.requests.isEmpty());
        QVERIFY(!screen->isTesting());
        QVERIFY(screen->testButton()->isEnabled());
        QCOMPARE(countRows(u"ai_settings"_s), 0);
    }

    // The path column shows how the address is completed: "custom" gets /chat/completions after
    // its base address, "openai" gets /v1/chat/completions. For rows with ok false, result is just
    // the beginning of the expected text.
    void connectionTest_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fakes::Answer>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("custom answers") << u"custom"_s << u"/chat/completions"_s
                                        << Fakes::Answer{200, openAiReply(u"연결 성공"_s)} << true
                                        << u"✅ 연결 성공: 연결 성공"_s;
        // Any reply at all counts as success.
        QTest::newRow("openai answers otherwise")
            << u"openai"_s << u"/v1/chat/completions"_s << Fakes::Answer{200, openAiReply(u"Hello"_s)} << true
            << u"✅ 연결 성공: Hello"_s;
        // The provider's message repeats the key, and the screen must show "••••" in its place
        // while keeping the status code and the rest of the message.
        QTest::newRow("key refused") << u"openai"_s << u"/v1/chat/completions"_s
                                     << Fakes::Answer{401, openAiError(u"Incorrect API key: "_s + secretKey)} << false
                                     << u"❌ 오류: Exception: API 오류 (401): Incorrect API key: ••••"_s;
        // A network failure shows the platform's own text, without the prefix of the program's own failures.
        QTest::newRow("connection dropped")
            << u"custom"_s << u"/chat/completions"_s << Fakes::drop() << false << u"❌ 오류: Connection closed"_s;
    }

    void connectionTest()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        QFETCH(Fakes::Answer, answer);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        Fakes::ScriptedHttpServer server;
        QVERIFY(server.start());
        QVariantMap storedWhenAsked;
        // Reads the table at the moment the request arrives. Checking after the test has finished
        // could not tell a save made before the request from one made after it.
        server.setHandler([&](const Fakes::Request&) {
            storedWhenAsked = storedSettings();
            return answer;
        });
        auto* screen = open();
        QVERIFY(screen);
        // The tile comes before the typing, because choosing a provider replaces the address and
        // the model. In the other order the request would go to the provider's default address and
        // not to the local server.
        QTest::mouseClick(screen->tile(provider), Qt::LeftButton);
        // The leading blank must be gone both in the stored row and in the Authorization header.
        typeInto(screen->apiKeyField(), u" "_s + secretKey);
        typeInto(screen->baseUrlField(), server.url());
        typeInto(screen->modelField(), u"test-model"_s);
        QSignalSpy finished(screen, &AiSettingsScreen::testFinished);
        clickButton(screen, u"testConnectionButton"_s);
        QTRY_COMPARE(finished.count(), 1);

        // The network layer may try a dropped connection once more.
        QVERIFY(!server.requests.isEmpty());
        // Looks at the first request and sets no exact count, since a dropped connection may have
        // been tried again.
        QCOMPARE(QString::fromUtf8(server.requests.first().path), path);
        QCOMPARE(server.requests.first().header("Authorization"), "Bearer " + secretKey.toUtf8());
        // Saved, trimmed, before the provider was asked.
        QCOMPARE(storedWhenAsked.value(u"provider"_s).toString(), provider);
        QCOMPARE(storedWhenAsked.value(u"api_key"_s).toString(), secretKey);
        QCOMPARE(storedWhenAsked.value(u"model"_s).toString(), u"test-model"_s);

        QCOMPARE(screen->testOk(), ok);
        // Checked before the value is dereferenced on the next line; a finished test has to leave
        // a result whether it succeeded or failed.
        QVERIFY(screen->testResult());
        const QString shown = *screen->testResult();
        if (ok)
            QCOMPARE(shown, result);
        else
            QVERIFY2(shown.startsWith(result), qPrintable(shown));
        QVERIFY(!shown.contains(secretKey));
        auto* card = screen->findChild<QFrame*>(u"testResultCard"_s);
        QVERIFY(card->isVisible());
        QCOMPARE(card->property("ok").toBool(), ok);
        QCOMPARE(screen->findChild<QLabel*>(u"testResultLabel"_s)->text(), shown);
        QVERIFY(!screen->isTesting());
        QVERIFY(screen->testButton()->isEnabled());
    }

    void testButtonIsDisabledWhileTheProviderThinks()
    {
        // Held by a pointer so that the test can destroy the server while its request is still
        // unanswered.
        auto server = std::make_unique<Fakes::ScriptedHttpServer>();
        QVERIFY(server->start());
        server->script({Fakes::hang()});
        auto* screen = open();
        QVERIFY(screen);
        QTest::mouseClick(screen->tile(u"custom"_s), Qt::LeftButton);
        typeInto(screen->baseUrlField(), server->url());
        QSignalSpy finished(screen, &AiSettingsScreen::testFinished);
        clickButton(screen, u"testConnectionButton"_s);
        // Waits until the server has the request. From here on the hanging answer keeps the test
        // running, so the checks below do not race with its end.
        QTRY_COMPARE(server->requests.size(), 1);
        QVERIFY(screen->isTesting());
        QVERIFY(screen->isSpinnerShown());
        QVERIFY(!screen->testButton()->isEnabled());
        QVERIFY(!screen->testResult());
        // A second press while it runs sends nothing more.
        clickButton(screen, u"testConnectionButton"_s);
        // The click above is ignored by Qt because the button is disabled. The direct call also
        // checks that testConnection() itself refuses to start a second run.
        screen->testConnection();
        // Gives a wrongly sent second request time to arrive before the count is compared.
        QTest::qWait(50);
        QCOMPARE(server->requests.size(), 1);
        // The server goes away: the test ends with the network's failure.
        server.reset();
        // The signal marks the end of the run, after which the button must be usable again and the
        // spinner gone, although no answer ever came.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!screen->testOk());
        QVERIFY(screen->testResult()->startsWith(u"❌ 오류: "_s));
        QVERIFY(screen->testButton()->isEnabled());
        QVERIFY(!screen->isSpinnerShown());
    }

    // "custom" has no row because it offers no key page button to press.
    void keyPageIsCopiedToTheClipboard_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("address");
        QTest::newRow("claude") << u"claude"_s << u"https://console.anthropic.com/settings/keys"_s;
        QTest::newRow("openai") << u"openai"_s << u"https://platform.openai.com/api-keys"_s;
        QTest::newRow("gemini") << u"gemini"_s << u"https://aistudio.google.com/app/apikey"_s;
        QTest::newRow("ollama") << u"ollama"_s << u"https://ollama.com/download"_s;
    }

    void keyPageIsCopiedToTheClipboard()
    {
        QFETCH(QString, provider);
        QFETCH(QString, address);
        // A known text first, so that an address left by an earlier test cannot make the
        // comparison pass.
        QGuiApplication::clipboard()->setText(u"before"_s);
        auto* screen = open();
        QVERIFY(screen);
        QTest::mouseClick(screen->tile(provider), Qt::LeftButton);
        QTest::mouseClick(screen->keyPageButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        auto* notice = Snackbar::current(screen);
        QVERIFY(notice);
        QCOMPARE(notice->text(), u"링크가 클립보드에 복사됐습니다"_s);
        QCOMPARE(notice->kind(), Snackbar::Kind::Success);
        QCOMPARE(notice->hideIntervalMs(), 2000);
    }

    // The steps build on each other: each key press starts from the provider and model the
    // previous one left.
    void everyActionAnswersTheKeyboard()
    {
        auto* screen = open();
        QVERIFY(screen);
        QPushButton* tile = screen->tile(u"openai"_s);
        // The mask tests just the Tab bit, so a policy that also accepts clicks passes too.
        QCOMPARE(tile->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Return);
        QCOMPARE(screen->provider(), u"openai"_s);
        // keyClick() delivers the key straight to the given widget, so the tile needs no
        // setFocus() first. Space and Return must both work.
        QTest::keyClick(screen->tile(u"ollama"_s), Qt::Key_Space);
        QCOMPARE(screen->provider(), u"ollama"_s);

        QPushButton* chip = screen->chip(u"mistral"_s);
        QCOMPARE(chip->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QTest::keyClick(chip, Qt::Key_Enter);
        QCOMPARE(screen->modelField()->text(), u"mistral"_s);

        QTest::keyClick(screen->keyPageButton(), Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"https://ollama.com/download"_s);

        // Back to a provider with a visible key field, since "ollama" hides it. This also replaces
        // the chip's "mistral" with Claude's default model, which is what the save at the end must
        // store.
        QTest::keyClick(screen->tile(u"claude"_s), Qt::Key_Return);
        // Tab leads from the key field to its eye.
        QCOMPARE(screen->apiKeyField()->nextInFocusChain(), screen->findChild<QPushButton*>(u"eyeButton"_s));
        QTest::keyClick(screen->findChild<QPushButton*>(u"eyeButton"_s), Qt::Key_Space);
        QCOMPARE(screen->apiKeyField()->echoMode(), QLineEdit::Normal);

        QTest::keyClick(screen->findChild<QPushButton*>(u"saveAiSettingsButton"_s), Qt::Key_Return);
        QTRY_VERIFY(screen->isSavedShown());
        QCOMPARE(storedSettings().value(u"model"_s).toString(), u"claude-sonnet-4-6"_s);
    }

    // The row with failedTest adds the result card to the page, so the layout is also measured
    // with an error text in it.
    void fitsTheNarrowestWorkArea_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("failedTest");
        QTest::newRow("claude") << u"claude"_s << false;
        QTest::newRow("ollama") << u"ollama"_s << false;
        QTest::newRow("custom after a failed test") << u"custom"_s << true;
    }

    // The work area beside the 200-pixel sidebar of a 1024-pixel window.
    void fitsTheNarrowestWorkArea()
    {
        QFETCH(QString, provider);
        QFETCH(bool, failedTest);
        m_window = new QWidget;
        QSignalSpy* loaded = nullptr;
        // 824 is the 1024-pixel window less the 200-pixel sidebar.
        auto* screen = openScreenAndWaitForLoad<AiSettingsScreen>(*m_window, loaded, QSize(824, 594));
        QVERIFY(screen);
        QTest::mouseClick(screen->tile(provider), Qt::LeftButton);
        if (failedTest) {
            typeInto(screen->baseUrlField(), u"http://127.0.0.1:1"_s);
            // Attached before the button is pressed, so a connection that fails quickly is still
            // counted.
            QSignalSpy finished(screen, &AiSettingsScreen::testFinished);
            clickButton(screen, u"testConnectionButton"_s);
            QTRY_COMPARE(finished.count(), 1);
            QVERIFY(!screen->testOk());
        }
        // Lets pending layout work finish before scroll bar and cell sizes are read; otherwise
        // they could still describe the page before the tile was clicked.
        QCoreApplication::processEvents();
        auto* scroll = screen->findChild<QScrollArea*>(u"aiSettingsScrollArea"_s);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());

        auto* guide = screen->findChild<QWidget*>(provider + u"GuideWidget"_s);
        auto* grid = qobject_cast<QGridLayout*>(guide->findChild<QFrame*>(u"priceTableFrame"_s)->layout());
        QList<int> widths;
        // The heading cells stand for their columns, so one row is enough to measure the widths.
        for (int c = 0; c < 4; ++c)
            widths.append(grid->itemAtPosition(0, c)->geometry().width());
        // 7.5 is the sum of the shares 2.5, 1.5, 1.5 and 2. With a total of 750 pixels the unit is
        // 100 and the columns should be 250, 150, 150 and 200 wide, each within 2 pixels to allow
        // for rounding.
        const double unit = (widths.at(0) + widths.at(1) + widths.at(2) + widths.at(3)) / 7.5;
        const QList<double> ratio{2.5, 1.5, 1.5, 2};
        for (int c = 0; c < 4; ++c)
            QVERIFY2(std::abs(widths.at(c) - ratio.at(c) * unit) <= 2, qPrintable(QString::number(widths.at(c))));
        // Every cell shows its whole text.
        for (QLabel* cell : guide->findChild<QFrame*>(u"priceTableFrame"_s)->findChildren<QLabel*>())
            QVERIFY2(cell->height() >= cell->heightForWidth(cell->width()), qPrintable(cell->text()));

        // Pictures are optional: when the variable is unset or empty, this part is skipped and the
        // test consists of the layout checks above.
        const QString shots = qEnvironmentVariable("QUORVAN_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // Resized after the measurements, so the larger picture size does not affect them. The
            // events are processed again so that grab() sees the new layout.
            m_window->setFixedSize(900, 704);
            QCoreApplication::processEvents();
            // Blanks in the row's tag become underscores, so "custom after a failed test" gives
            // ai_settings_custom_after_a_failed_test.png.
            const QString name =
                shots + u"/ai_settings_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
            QVERIFY(m_window->grab().save(name + u".png"_s));
            // Scrolls to the end for a second picture, since the first shows the page from the top
            // and may not reach its lower part.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(m_window->grab().save(name + u"_bottom.png"_s));
        }
    }

private:
    // Opens the screen in a new window and waits for its load. Callers check the result for null
    // before using it. Call it once per test: a second call would overwrite m_window, and
    // cleanup() would delete just the later window.
    AiSettingsScreen* open()
    {
        m_window = new QWidget;
        QSignalSpy* loaded = nullptr;
        return openScreenAndWaitForLoad<AiSettingsScreen>(*m_window, loaded, QSize(1100, 750));
    }

    // A member, so it lives as long as the test object and serves all tests after use() in
    // initTestCase().
    FreshDocumentsDir m_docs;
    // Owned by this class and deleted in cleanup(). It is null between tests and in tests that
    // have not opened a window yet.
    QWidget* m_window = nullptr;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAiSettingsScreen)
#include "test_ai_settings_screen.moc"
