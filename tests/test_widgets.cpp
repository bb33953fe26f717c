// The shared UI kit driven like a user: clicks and keys through QTest, widgets found by object name.
#include "core/errors.h"
#include "core/matching.h"
#include "core/utils.h"
#include "support/test_support.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/date_box.h"
#include "widgets/dialog_write.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/suggestion_field.h"
#include "widgets/switch.h"
#include "widgets/theme.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using TestSupport::paintedArea;
using TestSupport::waitForChild;

namespace {
// One stock entry behind the suggestion tests. An empty detail gives an entry of one line, and a
// price of 0 gives no text at its right side.
struct Item {
    QString name;
    QString code;
    QString detail;
    qint64 price;
};

// The order and contents are part of the tests: "ab" hits the code of the third entry and the name
// of the fourth, the first entry has two lines and the third has one, and an entry's position is
// the value handed back when it is chosen.
const QList<Item> items = {
    {u"모니터 27인치"_s, u"MN27"_s, u"MN27 · 전자 · 대"_s, 250000},
    {u"키보드"_s, u"KB01"_s, u"KB01 · 개"_s, 0},
    {u"마우스"_s, u"ab-77"_s, QString(), 15000},
    {u"Abacus"_s, QString(), QString(), 1000},
};

// A source as the entry dialog builds one: the product's search rule for stock items over the list.
QList<Suggestion> itemSource(const QString& text)
{
    // The result keeps the list's order, and each suggestion carries its index in the unfiltered
    // list. Typing "a" gives two suggestions whose data are 2 and 3, not 0 and 1.
    QList<Suggestion> out;
    for (int i = 0; i < items.size(); ++i) {
        const Item& item = items.at(i);
        // The matching rule takes an InventoryItem, so a record is filled with the name and code.
        // The detail text is shown but not searched.
        InventoryItem record;
        record.name = item.name;
        record.code = item.code;
        if (Matching::inventoryItemMatches(record, text))
            out.append({item.name, item.detail, item.price > 0 ? fmtNum(item.price) + u"원"_s : QString(), i});
    }
    return out;
}

QStringList titles(const QList<Suggestion>& suggestions)
{
    QStringList out;
    for (const auto& s : suggestions)
        out << s.title;
    return out;
}

// Types text the way a keyboard delivers it: to the open popup when there is one (it holds the keyboard on a
// desktop), else to the field. Works for Hangul, which QTest::keyClicks cannot send.
void typeInto(SuggestionField* field, const QString& text)
{
    for (const QChar ch : text) {
        // The target is picked again for every character, because the previous one may have opened
        // or closed the popup.
        QWidget* target = field->isPopupVisible() ? static_cast<QWidget*>(field->popupView()) : field;
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Sends an editing key by the same route as typeInto: to the popup while it is open, otherwise to
// the field. QTest::keyClick is enough here because the key needs no composed text.
void pressInto(SuggestionField* field, Qt::Key key)
{
    QTest::keyClick(field->isPopupVisible() ? static_cast<QWidget*>(field->popupView()) : field, key);
}

// A small list of the kind every screen has: a name that may be cut, a date, an amount, a badge and buttons.
class RowsModel : public DataTableModel {
public:
    // ColumnCount stands last so that it equals the number of columns. The texts in heading()
    // follow the same order, so a new column must be added in both places.
    enum Column { Name, Date, Amount, Kind, Actions, ColumnCount };
    enum Action { Open, Archive, Remove };
    // What one row varies between tests. The date and the badge text are constants in recordData,
    // so they need no field here.
    struct Row {
        QString name;
        qint64 amount;
        QList<CellAction> actions;
    };

    void setRows(QList<Row> rows)
    {
        // The rows are swapped between the two reset calls, as Qt's model contract demands. An
        // empty list also goes through a reset, which is how the tests say that a read has
        // finished without finding anything.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // A valid parent has no children, since this is a flat table. QAbstractItemModelTester checks
    // this kind of consistency.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

protected:
    // Answers each role just for the columns it concerns and gives an invalid QVariant otherwise,
    // which tells the view to use its default. The row must exist, because at() does not accept an
    // index outside the list.
    QVariant recordData(int row, int column, int role) const override
    {
        const Row& r = m_rows.at(row);
        switch (role) {
        case Qt::DisplayRole:
            switch (column) {
            case Name:
                return r.name;
            case Date:
                return u"2026-12-15"_s;
            case Amount:
                return fmtNum(r.amount);
            case Kind:
                return u"미발행"_s;
            default:
                // The button column has no display text; its contents come through ActionsRole.
                return {};
            }
        case RawValueRole:
            // The number itself is offered beside its text: a row with -110000 shows "-110,000"
            // and returns -110000 here.
            return column == Amount ? QVariant(r.amount) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(column));
        case BadgeRole:
            return column == Kind ? QVariant(Theme::color(Theme::Role::Warning)) : QVariant();
        case ActionsRole:
            return column == Actions ? QVariant::fromValue(r.actions) : QVariant();
        default:
            return {};
        }
    }
    QString heading(int column) const override
    {
        // value() yields an empty string for a column past the end, where at() would assert.
        return QStringList{u"거래처"_s, u"작성일자"_s, u"합계"_s, u"발행유형"_s, u"액션"_s}.value(column);
    }
    Qt::Alignment alignment(int column) const override { return column == Amount ? right : left; }
    // Only the name may be cut. The other columns have to stay wide enough for their contents,
    // which the column width test relies on.
    bool elides(int column) const override { return column == Name; }

private:
    QList<Row> m_rows;
};

// The darkest colour in the image: nearest to the pen's own, where a text's strokes cover most of a pixel.
QColor darkestPixel(const QImage& image)
{
    // White is the starting point, so an image with nothing darker returns white. Text edges are
    // blended with the background, and taking the minimum skips those paler pixels.
    QColor darkest(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
        }
    }
    return darkest;
}

QList<RowsModel::Row> threeRows()
{
    // The rows cover the button combinations the tests need: one plain with one destructive, two
    // plain with no destructive, and one destructive alone. The last argument, true, marks an
    // action as destructive, which the Delete key looks for. The first name is long enough to be
    // cut in a narrow table.
    const CellAction open{RowsModel::Open, u"열기"_s, {}};
    const CellAction archive{RowsModel::Archive, u"보관"_s, {}};
    const CellAction remove{RowsModel::Remove, u"삭제"_s, {}, true};
    return {{u"주식회사 아주 긴 이름의 거래처 그리고 더 긴 이름 그리고 또 더 긴 이름"_s, 1650000, {open, remove}},
            {u"다라물산"_s, -110000, {open, archive}},
            {u"가나"_s, 5, {remove}}};
}

// One column of texts, each in its own font when one is given.
class TextCellsModel : public DataTableModel {
public:
    struct Cell {
        QString text;
        QFont font;
        // A default-constructed QFont is still a font, so a separate flag says whether the cell
        // has one of its own.
        bool ownFont = false;
    };
    explicit TextCellsModel(QList<Cell> cells) : m_cells(std::move(cells)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_cells.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }

protected:
    // A cell without its own font returns nothing for FontRole, which leaves the view's font in
    // force.
    QVariant recordData(int row, int, int role) const override
    {
        const Cell& cell = m_cells.at(row);
        if (role == Qt::DisplayRole)
            return cell.text;
        if (role == Qt::FontRole && cell.ownFont)
            return cell.font;
        return {};
    }
    QString heading(int) const override { return u"내용"_s; }

private:
    QList<Cell> m_cells;
};

// One short cell under a heading that can change.
class RenamedHeadingModel : public TextCellsModel {
public:
    RenamedHeadingModel() : TextCellsModel({{u"가"_s, {}, false}}) {}
    // The new text is stored before the signal goes out, because a view that hears
    // headerDataChanged asks for the heading again and must get the new one.
    void rename(const QString& heading)
    {
        m_heading = heading;
        emit headerDataChanged(Qt::Horizontal, 0, 0);
    }

protected:
    QString heading(int) const override { return m_heading; }

private:
    QString m_heading = u"내용"_s;
};

// A shown and active top-level window, so that focus and popups behave as on a desktop.
void showActive(QWidget& window);

// A date box reading 2024-03-05, laid out in a shown window, ready to be clicked.
DateBox* showDateBox(QWidget& window)
{
    // The window owns the layout and the box, so the returned pointer is good for as long as the
    // caller's window lives.
    auto* layout = new QVBoxLayout(&window);
    auto* box = new DateBox(u"2024-03-05"_s, &window);
    layout->addWidget(box);
    showActive(window);
    return box;
}

// Waits until the window is active, since focus and key handling depend on it. The function
// returns void because QVERIFY leaves with a plain return when it fails.
void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}
} // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    // Cards wrap onto another line rather than cut their figures when the work area is narrow.
    void summaryCardsWrapWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("wide: one line") << 1200 << 4;
        QTest::newRow("AI panel at the minimum window") << 440 << 2;
        QTest::newRow("very narrow") << 150 << 1;
    }
    void summaryCardsWrapWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QWidget window;
        auto* row = new SummaryCardRow(&window);
        // All four cards hold the same long figure, so the number of columns depends on the width
        // and not on one card's contents.
        for (const QString& label : {u"총 건수"_s, u"공급가액"_s, u"세액"_s, u"합계금액"_s})
            row->addCard(label, u"98,791,400,000"_s, Qt::black);
        // The row is placed by hand, without a layout in the window, so it gets exactly the width
        // of the test row.
        row->setGeometry(0, 0, width, 200);
        window.resize(width, 200);
        window.show();
        QCOMPARE(row->columns(), columns);
        // Division rounded up: four cards in 4, 2 or 1 columns take (4 + 3) / 4 = 1, (4 + 1) / 2 =
        // 2 or 4 / 1 = 4 lines.
        const int expectedLines = (4 + columns - 1) / columns;
        // Cards on one line share their top edge, so the number of different tops is the number of
        // lines. The check after this repeats until the layout has placed the cards.
        const auto lines = [row] {
            QSet<int> tops;
            for (SummaryCard* card : row->cards())
                tops.insert(card->geometry().top());
            return int(tops.size());
        };
        QTRY_COMPARE(lines(), expectedLines);
    }

    // The line under a screen's title gives way to the buttons: shortened with "…" and whole in its tool tip, never
    // cut under them.
    void headerPathGivesWayToTheButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("wide") << 1200 << false;
        QTest::newRow("AI panel at the minimum window") << 464 << true;
    }
    void headerPathGivesWayToTheButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, shortened);
        const QString path = u"AI 제공자를 선택하고 연결 정보를 입력합니다."_s;
        ScreenHeader header(u"AI 설정"_s, path);
        QPushButton* first = header.addButton(u"연결 테스트"_s, u"outlined"_s, u"testButton"_s);
        header.addButton(u"저장"_s, u"filled"_s, u"saveButton"_s);
        header.resize(width, header.sizeHint().height());
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        auto* label = header.findChild<QLabel*>(u"breadcrumbLabel"_s);
        QVERIFY(label);
        // The label's text() stays the full path even when less of it is drawn, so code reading
        // the label is not affected by the shortening.
        QCOMPARE(label->text(), path);
        QTRY_VERIFY(label->geometry().right() < first->geometry().left());
        // The tool tip is present just when something was cut; a path that fits has an empty one.
        QCOMPARE(label->toolTip(), shortened ? path : QString());
        // Compares the label's real width with what the full path needs, so the row's expectation
        // rests on the layout and not on the tool tip alone.
        QCOMPARE(label->width() < label->fontMetrics().horizontalAdvance(path), shortened);
    }

    // From here the slots are declared in the class and defined below it. Qt Test finds them
    // through the meta-object, runs them in declaration order and feeds a test from the slot with
    // the same name plus _data.
    void initTestCase();

    void dataTableModelAnnouncesEveryChange();
    void dataTableActionClick_data();
    void dataTableActionClick();
    void dataTableKeys();
    void dataTableActionsForAssistiveTechnology_data();
    void dataTableActionsForAssistiveTechnology();
    void dataTableColumnWidths();
    void dataTableWidensForRowsScrolledIntoView();
    void dataTableMeasuresTextAsTheStyleLaysItOut_data();
    void dataTableMeasuresTextAsTheStyleLaysItOut();
    void placeholderPaintedInTheFirstRowsPlace();
    void dataTableWidensAColumnWhenItsHeadingGrows();
    void themeBadges_data();
    void themeBadges();
    void themeStyleSheetNamesOnlyKnownColours();

    void snackbarKinds_data();
    void snackbarKinds();
    void snackbarReplacesOld();
    void snackbarFromDialogGoesToWindow();

    void switchToggles_data();
    void switchToggles();
    void switchDisabled();

    void datePickerInitialDate_data();
    void datePickerInitialDate();
    void datePickerRange();
    void datePickerPick_data();
    void datePickerPick();
    void datePickerCancel_data();
    void datePickerCancel();

    void confirmDeleteAnswers_data();
    void confirmDeleteAnswers();
    void confirmDeleteParentDestroyed();
    void confirmedDeleteOutcomes_data();
    void confirmedDeleteOutcomes();
    void formDialogClosesOnlyByButtons();

    void summaryCardRow();

    void suggestionFiltering_data();
    void suggestionFiltering();
    void suggestionChooseByKeys();
    void suggestionChooseByClick();
    void suggestionEnterWithoutHighlight();
    void suggestionPopupSize();
    void suggestionEntryHeights();

    void flowLayoutWraps();
};

// Qt Test calls this slot by its name once, before the first test, so the tests declared above it
// also run with the theme's colours and style sheet in force.
void TestWidgets::initTestCase()
{
    Theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void TestWidgets::dataTableModelAnnouncesEveryChange()
{
    RowsModel model;
    // Attached before the first change, so a change without its signals fails here.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy placeholderChanged(&model, &DataTableModel::placeholderChanged);
    QCOMPARE(model.rowCount(), 0);

    // Until rows are first given (a read still running), the list does not claim to be empty.
    model.setPlaceholder(u"대기"_s);
    QCOMPARE(model.rowCount(), 0);
    // The text is shown when three things hold together: rows have been given at least once, there
    // are none now, and the text is not empty. These first steps take the conditions one by one.
    QVERIFY(!model.isPlaceholderShown());
    model.setPlaceholder(QString());
    model.setRows({});
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.isPlaceholderShown());

    model.setPlaceholder(u"조회된 내역이 없습니다."_s);
    QVERIFY(model.isPlaceholderShown());
    QCOMPARE(model.placeholder(), u"조회된 내역이 없습니다."_s);
    // The text is no row: nothing to select or act on.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, RowsModel::Name).isValid());

    model.setPlaceholder(u"없음"_s);
    // Four texts were set so far, the empty one included, and each differed from the one before.
    // Setting the same text again two lines below must not signal, or views would repaint for
    // nothing.
    QCOMPARE(placeholderChanged.count(), 4);
    QCOMPARE(model.placeholder(), u"없음"_s);
    model.setPlaceholder(u"없음"_s);
    QCOMPARE(placeholderChanged.count(), 4);

    model.setRows(threeRows());
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(!model.isPlaceholderShown());
    QCOMPARE(model.index(1, RowsModel::Amount).data().toString(), u"-110,000"_s);
    QCOMPARE(model.index(1, RowsModel::Amount).data(DataTableModel::RawValueRole).toLongLong(), -110000);
    QCOMPARE(model.index(1, RowsModel::Amount).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.headerData(RowsModel::Amount, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    // Nothing is answered outside the rows and columns.
    QVERIFY(!model.index(3, 0).isValid());
    // An index outside the rows is invalid, and data() must answer it with an invalid value
    // instead of reaching into the row list.
    QVERIFY(!model.data(model.index(3, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.headerData(RowsModel::ColumnCount, Qt::Horizontal, Qt::DisplayRole).isValid());

    // The text changes no row, with rows or without.
    model.setPlaceholder(QString());
    model.setRows({});
    QCOMPARE(model.rowCount(), 0);
    model.setPlaceholder(u"다시"_s);
    QVERIFY(model.isPlaceholderShown());
    model.setPlaceholder(QString());
    QVERIFY(!model.isPlaceholderShown());
    QCOMPARE(model.rowCount(), 0);
    // Rows arrive by reset alone. An insertion or removal counted here would mean that the
    // placeholder had been made a row.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
}

void TestWidgets::dataTableActionClick_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("action");
    QTest::newRow("first row, open") << 0 << int(RowsModel::Open);
    QTest::newRow("first row, remove") << 0 << int(RowsModel::Remove);
    QTest::newRow("third row, remove") << 2 << int(RowsModel::Remove);
}

void TestWidgets::dataTableActionClick()
{
    QFETCH(int, row);
    QFETCH(int, action);
    RowsModel model;
    model.setRows(threeRows());
    DataTable table;
    table.setModel(&model);
    table.resize(900, 300);
    showActive(table);
    QSignalSpy spy(&table, &DataTable::actionTriggered);
    const QPoint at = table.actionCenter(row, RowsModel::Actions, action);
    // The click needs a point that is really on screen. Without this check a button scrolled out
    // of sight would look like a lost signal.
    QVERIFY(table.viewport()->rect().contains(at));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(spy.count(), 1);
    // The signal carries the row first and the action's id second. The id comes from the model's
    // enum and is not the button's position in the cell.
    QCOMPARE(spy.at(0).at(0).toInt(), row);
    QCOMPARE(spy.at(0).at(1).toInt(), action);

    // Beside the buttons, in the same cell, nothing happens.
    const QRect cell = table.visualRect(model.index(row, RowsModel::Actions));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QCOMPARE(spy.count(), 1);

    // Nor on the empty list's text, where the row was.
    model.setPlaceholder(u"조회된 내역이 없습니다."_s);
    model.setRows({});
    // With no row there is no button to find, and the table says so with the point (-1, -1).
    QCOMPARE(table.actionCenter(0, RowsModel::Actions, RowsModel::Remove), QPoint(-1, -1));
    // Subtracting the cell's top moves its centre up into the first row's place, where the
    // placeholder is painted, whichever row the test used.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), cell.center().y() - cell.top()));
    QCOMPARE(spy.count(), 1);
}

void TestWidgets::dataTableKeys()
{
    RowsModel model;
    model.setRows(threeRows());
    DataTable table;
    table.setModel(&model);
    table.resize(900, 300);
    showActive(table);
    QSignalSpy spy(&table, &DataTable::actionTriggered);
    table.setFocus(Qt::TabFocusReason);
    // Giving the table focus by Tab makes the first row current and selected, so the keys below
    // have a row to act on without a click.
    QCOMPARE(table.currentIndex().row(), 0);
    QVERIFY(table.selectionModel()->isRowSelected(0, {}));

    // Row 0 offers one plain action and one destructive one.
    QTest::keyClick(&table, Qt::Key_Return);
    QTest::keyClick(&table, Qt::Key_Delete);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(1).toInt(), int(RowsModel::Open));
    QCOMPARE(spy.at(1).at(1).toInt(), int(RowsModel::Remove));

    // Row 1 offers two plain actions: Enter lets the user pick one from the menu.
    QTest::keyClick(&table, Qt::Key_Down);
    QCOMPARE(table.currentIndex().row(), 1);
    QTest::keyClick(&table, Qt::Key_Return);
    // The key press returns with the menu still open, so the menu does not block in a loop of its
    // own. That lets the test find it as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(1)->text(), u"보관"_s);
    // Triggering an action from code does not close the menu, so close() follows. Otherwise the
    // open popup would keep the keyboard and the next Delete would not reach the table.
    menu->actions().at(1)->trigger();
    menu->close();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toInt(), 1);
    QCOMPARE(spy.at(2).at(1).toInt(), int(RowsModel::Archive));
    // Nothing destructive there: Delete does nothing.
    QTest::keyClick(&table, Qt::Key_Delete);
    QCOMPARE(spy.count(), 3);

    // A reload keeps the place.
    model.setRows(threeRows());
    // Qt's item views drop their current index on a model reset, so the table has to put the row
    // back itself.
    QCOMPARE(table.currentIndex().row(), 1);
}

// The list is the type of a test data column, and Qt Test stores such values through the meta-type
// system.
Q_DECLARE_METATYPE(QList<CellAction>)

// Painted buttons have no widgets: the table's accessible cells name them and say how the keyboard reaches them,
// and an icon button shows its label when the pointer rests on it.
void TestWidgets::dataTableActionsForAssistiveTechnology_data()
{
    const CellAction open = CellAction(RowsModel::Open, u"열기"_s, {}).withIcon(CellAction::Icon::Detail);
    CellAction archive = CellAction(RowsModel::Archive, u"보관"_s, {}).withIcon(CellAction::Icon::Publish);
    const CellAction remove = CellAction(RowsModel::Remove, u"삭제"_s, {}, true).withIcon(CellAction::Icon::Delete);
    const CellAction text{RowsModel::Open, u"수정"_s, {}};
    QTest::addColumn<QList<CellAction>>("actions");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("one plain, one destructive") << QList<CellAction>{open, remove} << u"열기, 삭제"_s
                                                << u"Enter 키: 열기. Delete 키: 삭제. 메뉴 키: 모든 작업"_s;
    // With two usable plain actions Enter cannot decide, so the description says that it offers a
    // choice. With one it names that action.
    QTest::newRow("two plain") << QList<CellAction>{open, archive, remove} << u"열기, 보관, 삭제"_s
                               << u"Enter 키: 작업 선택. Delete 키: 삭제. 메뉴 키: 모든 작업"_s;
    // The rows above hold copies of the action, so switching it off changes just the row added
    // next. There one usable plain action is left and Enter names it, while the disabled one stays
    // in the cell's name and is listed as unavailable.
    archive.enabled = false;
    QTest::newRow("one unavailable") << QList<CellAction>{open, archive, remove} << u"열기, 보관, 삭제"_s
                                     << u"Enter 키: 열기. Delete 키: 삭제. 메뉴 키: 모든 작업. 사용할 수 없음: 보관"_s;
    // Without a destructive action the sentence about the Delete key is left out.
    QTest::newRow("text button") << QList<CellAction>{text} << u"수정"_s << u"Enter 키: 수정. 메뉴 키: 모든 작업"_s;
}

void TestWidgets::dataTableActionsForAssistiveTechnology()
{
    QFETCH(QList<CellAction>, actions);
    QFETCH(QString, name);
    QFETCH(QString, description);
    RowsModel model;
    model.setRows({{u"가나상사"_s, 1000, actions}});
    DataTable table;
    table.setModel(&model);
    table.resize(900, 300);
    showActive(table);

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&table);
    // A screen reader reaches cells through the table interface, so the test takes the same path
    // instead of asking the model.
    QVERIFY(view && view->tableInterface());
    QAccessibleInterface* cell = view->tableInterface()->cellAt(0, RowsModel::Actions);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), name);
    QCOMPARE(cell->text(QAccessible::Description), description);
    // Other cells keep their text as their name.
    QCOMPARE(view->tableInterface()->cellAt(0, RowsModel::Name)->text(QAccessible::Name), u"가나상사"_s);
    QVERIFY(view->tableInterface()->cellAt(0, RowsModel::Name)->text(QAccessible::Description).isEmpty());

    for (const CellAction& a : std::as_const(actions)) {
        const QPoint at = table.actionCenter(0, RowsModel::Actions, a.id);
        // The tool tip check covers the enabled actions; a disabled one is passed over.
        if (!a.enabled)
            continue;
        // The help event is sent straight to the viewport, which spares the test the hover delay.
        // It needs the position both in viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &help);
        // A text button already shows its label, so it gets no tool tip; one with an icon shows
        // the action's text.
        QCOMPARE(QToolTip::text(), a.icon != CellAction::Icon::None ? a.text : QString());
        QToolTip::hideText();
    }
}

void TestWidgets::dataTableColumnWidths()
{
    Theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    RowsModel model;
    model.setRows(threeRows());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* table = new DataTable(&window);
    table->setModel(&model);
    layout->addWidget(table);
    // At 380 px the five columns cannot all have their minimum within the view, which forces the
    // sideways scrolling checked below.
    window.resize(380, 300);
    showActive(window);

    // Narrow: every column keeps its minimum and the table scrolls sideways.
    for (int c = 0; c < RowsModel::ColumnCount; ++c) {
        // Two floors apply to a column: what its cells need and what its heading needs. The
        // message carries the column number, because the loop would not show which one failed.
        QVERIFY2(table->columnWidth(c) >= table->minimumColumnWidth(c), qPrintable(QString::number(c)));
        QVERIFY(table->columnWidth(c) >= table->horizontalHeader()->sectionSizeHint(c));
    }
    QVERIFY(table->horizontalScrollBar()->maximum() > 0);
    for (int row = 0; row < 3; ++row) {
        // These columns do not allow cutting, so even in the narrow window their contents must be
        // whole.
        for (int c : {RowsModel::Date, RowsModel::Amount, RowsModel::Kind})
            QVERIFY(!table->isElided(row, c));
    }

    // The long name is cut, and its tooltip shows it whole.
    QVERIFY(table->isElided(0, RowsModel::Name));
    // The second row's short name fits in the same column, so cutting is decided cell by cell and
    // not for the column as a whole.
    QVERIFY(!table->isElided(1, RowsModel::Name));
    const QPoint at = table->visualRect(model.index(0, RowsModel::Name)).center();
    QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), model.index(0, RowsModel::Name).data().toString());
    QToolTip::hideText();

    // Wide: no scrolling, the columns share the whole width.
    window.resize(1600, 300);
    // The sum below must match the viewport to the pixel, so pixels left over when the spare width
    // is divided have to go to some column.
    QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
    int sum = 0;
    for (int c = 0; c < RowsModel::ColumnCount; ++c)
        sum += table->columnWidth(c);
    QCOMPARE(sum, table->viewport()->width());
    QVERIFY(!table->isElided(0, RowsModel::Name));
}

void TestWidgets::dataTableWidensForRowsScrolledIntoView()
{
    // Far more rows than are measured up front; one row deep in the list holds the widest amount.
    QList<RowsModel::Row> rows(5000, RowsModel::Row{u"가나"_s, 5, {}});
    // Rows this deep are out of sight at first, so their contents can count towards the width only
    // once the row is scrolled to.
    constexpr int wide = 3001;
    rows[wide].amount = 123456789012345;
    RowsModel model;
    model.setRows(rows);
    DataTable table;
    table.setModel(&model);
    table.resize(700, 300);
    showActive(table);

    table.scrollTo(model.index(wide, RowsModel::Amount));
    QVERIFY(table.viewport()->rect().intersects(table.visualRect(model.index(wide, RowsModel::Amount))));
    // Scrolling to the row must already have widened the column: the amount reads
    // 123,456,789,012,345 and may not be cut.
    QVERIFY(!table.isElided(wide, RowsModel::Amount));
    QVERIFY(table.columnWidth(RowsModel::Amount) >= table.minimumColumnWidth(RowsModel::Amount));

    // New rows are measured anew: the wide amount gone, the column no longer needs its width.
    const int before = table.minimumColumnWidth(RowsModel::Amount);
    rows[wide].amount = 5;
    model.setRows(rows);
    QVERIFY(table.minimumColumnWidth(RowsModel::Amount) < before);
}

void TestWidgets::dataTableMeasuresTextAsTheStyleLaysItOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize"); // 0: the table's own font
    // A weight of 0 leaves the font's weight alone, just as a pixel size of 0 leaves its size.
    QTest::addColumn<int>("weight");
    QTest::newRow("name") << u"주식회사 다라물산"_s << 0 << 0;
    QTest::newRow("amount") << u"-1,234,567,890"_s << 0 << 0;
    QTest::newRow("mixed") << u"ABC회사 노트북 2대 (15.6\")"_s << 0 << 0;
    QTest::newRow("spaces at the ends") << u"  앞뒤 공백  "_s << 0 << 0;
    QTest::newRow("small grey number") << u"514-45-10414"_s << 11 << 0;
    QTest::newRow("bold total") << u"합계 192,161,900"_s << 15 << 700;
    // With a line break the longer line sets the width. This row, the tab and the outer spaces are
    // cases where simply measuring the whole string as one run could differ from the style's
    // layout.
    QTest::newRow("two lines") << u"첫째 줄이 더 깁니다\n둘째"_s << 0 << 0;
    QTest::newRow("tab") << u"품목\t수량"_s << 0 << 0;
    QTest::newRow("empty") << QString() << 0 << 0;
}

// The columns are sized from the font alone; they must fit exactly what the style lays out and paints.
void TestWidgets::dataTableMeasuresTextAsTheStyleLaysItOut()
{
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    QFont font;
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    // The cell counts as having its own font when either size or weight is given; otherwise the
    // model returns none and the table's font is used.
    TextCellsModel::Cell cell{text, font, pixelSize > 0 || weight > 0};
    TextCellsModel model({cell});
    DataTable table;
    table.setModel(&model);
    table.resize(600, 200);
    table.show();

    auto* delegate = qobject_cast<DataTableDelegate*>(table.itemDelegate());
    QVERIFY(delegate);
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.widget = &table;
    const QModelIndex index = model.index(0, 0);
    // A plain Qt delegate serves as the yardstick, since it asks the style for the size.
    const QStyledItemDelegate byStyle;
    // The style keeps 3 px beside the text; the table keeps 8.
    const int expected = byStyle.sizeHint(option, index).width() - 2 * 3 + 2 * 8;
    // The width computed from the font and the size hint must both equal the style's figure after
    // its margins are exchanged. A hint of 100 px becomes 100 - 6 + 16 = 110. Too small a result
    // would cut text, and too large a one would waste width.
    QCOMPARE(delegate->contentWidth(option, index), expected);
    QCOMPARE(delegate->sizeHint(option, index).width(), expected);
}

void TestWidgets::dataTableWidensAColumnWhenItsHeadingGrows()
{
    RenamedHeadingModel model;
    DataTable table;
    table.setModel(&model);
    // Narrower than the long heading, so that the column shows its own minimum, not a share of spare width.
    table.resize(60, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const int before = table.columnWidth(0);
    model.rename(u"공급가액 합계 (부가세 포함)"_s);
    QCOMPARE(table.model()->headerData(0, Qt::Horizontal).toString(), u"공급가액 합계 (부가세 포함)"_s);
    // There is no waiting between the rename and this check, so the column must widen while the
    // header signal is being handled.
    QCOMPARE_GT(table.columnWidth(0), before);
    // The single cell is short, so the heading alone decides the width and the column must match
    // its hint exactly.
    QCOMPARE(table.columnWidth(0), table.horizontalHeader()->sectionSizeHint(0));
}

void TestWidgets::placeholderPaintedInTheFirstRowsPlace()
{
    RowsModel model;
    DataTable table;
    table.setModel(&model);
    // Narrow, so that the first column is far narrower than the text.
    table.resize(300, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QString text = u"조회된 내역이 없습니다."_s;
    model.setPlaceholder(text);
    // No rows have been given yet, so the text is set but not painted: a list still loading must
    // not look empty.
    QVERIFY(paintedArea(&table).isEmpty());

    // It arrives with the first rows' reset.
    model.setRows({});
    const QRect painted = paintedArea(&table);
    QVERIFY(!painted.isEmpty());
    // Within the first row, from the cell margin, and whole across the columns after the first.
    QCOMPARE_GE(painted.top(), 0);
    QCOMPARE_LT(painted.bottom(), table.verticalHeader()->defaultSectionSize());
    // The cell margin is 8 px, and the first glyph may start a little to the right of its origin,
    // hence the allowance of 2.
    QVERIFY(painted.left() >= 8 && painted.left() <= 10);
    QCOMPARE_GT(painted.right(), table.columnWidth(0));
    // The advance width includes blank space at the outer edges of the first and last glyphs, so
    // the painted part may be up to 3 px narrower.
    QCOMPARE_GE(painted.width(), QFontMetrics(table.font()).horizontalAdvance(text) - 3);
    // In the grey of secondary texts; the strokes' edges are blended with the background.
    const QColor ink = darkestPixel(table.viewport()->grab().toImage());
    const QColor grey = Theme::color(Theme::Role::Secondary);
    // Even the darkest pixel may be mixed with some background, so each colour channel may differ
    // by up to 8.
    QVERIFY2(qAbs(ink.red() - grey.red()) <= 8 && qAbs(ink.green() - grey.green()) <= 8 &&
                 qAbs(ink.blue() - grey.blue()) <= 8,
             qPrintable(ink.name()));
    // Fixes the colour itself, since the comparison above would follow the theme to another grey.
    QCOMPARE(Theme::color(Theme::Role::Secondary), QColor(0x6C757D));
    // No row to land on or act on.
    table.setFocus();
    // Focus usually lands on the first row. With none there must be no current index, and asking
    // for the actions of row 0 must give an empty list.
    QVERIFY(!table.currentIndex().isValid());
    QVERIFY(table.rowActions(0).isEmpty());

    model.setRows(threeRows());
    QVERIFY(!model.isPlaceholderShown());
    model.setRows({});
    // After rows have come and gone, the text must return to exactly the same place.
    QCOMPARE(paintedArea(&table), painted);
    model.setPlaceholder(u"없음"_s);
    // A narrower painted area shows that the old, longer text was erased when the new one was
    // drawn.
    QCOMPARE_LT(paintedArea(&table).width(), painted.width());
    model.setPlaceholder(QString());
    QVERIFY(paintedArea(&table).isEmpty());
}

void TestWidgets::themeBadges_data()
{
    QTest::addColumn<bool>("isIssueBadge");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    // QColor built from a plain 0xRRGGBB number is opaque, so these colours have full alpha.
    QTest::newRow("과세") << false << u"과세"_s << QColor(0x0D6EFD) << QColor(Qt::white);
    QTest::newRow("영세") << false << u"영세"_s << QColor(0x198754) << QColor(Qt::white);
    QTest::newRow("면세") << false << u"면세"_s << QColor(0x6C757D) << QColor(Qt::white);
    QTest::newRow("전자") << true << u"전자"_s << QColor(0x0D6EFD) << QColor(Qt::white);
    QTest::newRow("종이") << true << u"종이"_s << QColor(0x6C757D) << QColor(Qt::white);
    // The one badge with dark text: black at alpha 222 of 255 on yellow. Any other issue value,
    // the empty one included, keeps the yellow but gets white text.
    QTest::newRow("미발행") << true << u"미발행"_s << QColor(0xFFC107) << QColor(0, 0, 0, 222);
    QTest::newRow("other issue") << true << u"기타"_s << QColor(0xFFC107) << QColor(Qt::white);
    QTest::newRow("empty issue") << true << QString() << QColor(0xFFC107) << QColor(Qt::white);
}

void TestWidgets::themeBadges()
{
    QFETCH(bool, isIssueBadge);
    QFETCH(QString, value);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    const Theme::BadgeColors colors = isIssueBadge ? Theme::issueBadge(value) : Theme::typeBadge(value);
    QCOMPARE(colors.background, background);
    QCOMPARE(colors.text, text);
    // The text colour can also be asked for alone, and the two functions must not drift apart.
    if (isIssueBadge)
        QCOMPARE(Theme::issueTextColor(value), text);
}

void TestWidgets::themeStyleSheetNamesOnlyKnownColours()
{
    const QString sheet = Theme::styleSheet();
    // Colour names stand in the sheet as @{...} until they are replaced. One that is left over
    // means an unknown name, and the message shows 40 characters from that point.
    QVERIFY2(!sheet.contains(u"@{"_s), qPrintable(sheet.mid(sheet.indexOf(u"@{"_s), 40)));
    QVERIFY(sheet.contains(u"QHeaderView::section"_s));
    QVERIFY(sheet.contains(Theme::css(Theme::Role::Primary)));
    // An opaque colour is written as hex, while one with transparency needs the rgba form, because
    // a six-digit hex value would lose its alpha.
    QCOMPARE(Theme::css(Theme::Role::Primary), u"#0d6efd"_s);
    QCOMPARE(Theme::css(Theme::Role::NearBlack), u"rgba(0, 0, 0, 222)"_s);
}

void TestWidgets::snackbarKinds_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("success") << true << u"저장되었습니다."_s << QColor(0x19, 0x87, 0x54);
    QTest::newRow("failure") << false << u"Exception: 저장 실패"_s << QColor(0xDC, 0x35, 0x45);
}

void TestWidgets::snackbarKinds()
{
    QFETCH(bool, success);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QWidget window;
    window.resize(900, 600);
    // The notices are asked for through this inner label, yet the bar must belong to the window,
    // as the parent check below requires.
    auto* inner = new QLabel(u"화면"_s, &window);
    showActive(window);
    QCOMPARE(Snackbar::current(&window), nullptr);

    if (success)
        Snackbar::showSuccess(inner, text);
    else
        Snackbar::showFailure(inner, text);
    Snackbar* bar = Snackbar::current(&window);
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), u"snackbar"_s);
    QCOMPARE(bar->parentWidget(), &window);
    QCOMPARE(bar->text(), text);
    QCOMPARE(bar->kind(), success ? Snackbar::Kind::Success : Snackbar::Kind::Failure);
    QCOMPARE(bar->color(), color);
    QVERIFY(bar->isVisible());
    // Bottom centre, and a pending self-hide of about three seconds.
    QVERIFY(qAbs(bar->geometry().center().x() - window.width() / 2) <= 1);
    // The lower edge must lie inside the window but no more than 60 px above its bottom.
    QVERIFY(bar->geometry().bottom() < window.height());
    QVERIFY(bar->geometry().bottom() > window.height() - 60);
    QVERIFY(bar->isHidePending());
    // The timer is inspected instead of waited for, which keeps the test from taking three
    // seconds.
    QCOMPARE(bar->hideIntervalMs(), 3000);
    // The bar is painted in its colour.
    const QImage image = bar->grab().toImage();
    // The sample is taken 3 px from the top edge, above the text, so a glyph cannot be hit by
    // chance.
    QCOMPARE(QColor(image.pixel(image.width() / 2, 3)), color);

    // It follows the window's size.
    window.resize(600, 500);
    // Half of the new 600 px width is 300, and the bottom band moves to between 440 and 500. The
    // bar has to reposition itself, as it is not part of a layout.
    QVERIFY(qAbs(bar->geometry().center().x() - 300) <= 1);
    QVERIFY(bar->geometry().bottom() > 440 && bar->geometry().bottom() < 500);

    bar->dismiss();
    QCOMPARE(Snackbar::current(&window), nullptr);
    // After dismiss() the bar stops being the current one at once, but the object may be deleted
    // later through the event loop, so this check repeats.
    QTRY_VERIFY(window.findChildren<Snackbar*>().isEmpty());
}

void TestWidgets::snackbarReplacesOld()
{
    QWidget window;
    window.resize(800, 600);
    showActive(window);
    Snackbar::showSuccess(&window, u"첫 번째"_s);
    Snackbar::showFailure(&window, u"두 번째"_s);
    // Checked straight after the second call: the older bar must be gone from the window's
    // children already, so two notices never overlap.
    QCOMPARE(window.findChildren<Snackbar*>().size(), 1);
    Snackbar* bar = Snackbar::current(&window);
    QVERIFY(bar);
    QCOMPARE(bar->text(), u"두 번째"_s);
    QCOMPARE(bar->kind(), Snackbar::Kind::Failure);
    QCOMPARE(bar->color(), Theme::color(Theme::Role::Danger));
    Snackbar::showSuccess(&window, u"세 번째"_s);
    QCOMPARE(window.findChildren<Snackbar*>().size(), 1);
    QCOMPARE(Snackbar::current(&window)->text(), u"세 번째"_s);
    QCOMPARE(Snackbar::current(&window)->color(), Theme::color(Theme::Role::Success));
}

void TestWidgets::snackbarFromDialogGoesToWindow()
{
    QWidget window;
    window.resize(800, 600);
    showActive(window);
    auto* dialog = new QDialog(&window);
    auto* field = new QLabel(dialog);
    dialog->show();
    Snackbar::showSuccess(field, u"수정세금계산서가 발행탭에 생성되었습니다."_s);
    // The dialog and the label that asked for the notice are destroyed right away. A bar parented
    // to either would die with them, so its parent has to be the window underneath.
    delete dialog;
    Snackbar* bar = Snackbar::current(&window);
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &window);
    QVERIFY(bar->isVisible());
}

void TestWidgets::switchToggles_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("mouse") << false;
    QTest::newRow("space key") << true;
}

void TestWidgets::switchToggles()
{
    QFETCH(bool, byKey);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toggle = new Switch(&window);
    layout->addWidget(toggle);
    showActive(window);
    toggle->setFocus();
    QVERIFY(toggle->isCheckable());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->trackColor(), QColor(0xAD, 0xB5, 0xBD));
    QSignalSpy spy(toggle, &QAbstractButton::toggled);
    // Both ways of toggling share the checks below, so the mouse and the space key must have the
    // same effect.
    const auto press = [&] {
        if (byKey)
            QTest::keyClick(toggle, Qt::Key_Space);
        else
            QTest::mouseClick(toggle, Qt::LeftButton);
    };
    press();
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggle->trackColor(), Theme::color(Theme::Role::Primary));
    const QImage on = toggle->grab().toImage();
    // The centre pixel must show the track, so the picture follows the state at once and the knob
    // does not cover the middle.
    QCOMPARE(QColor(on.pixel(on.width() / 2, on.height() / 2)), Theme::color(Theme::Role::Primary));
    press();
    QVERIFY(!toggle->isChecked());
    // Two presses give exactly two signals, so one press may not toggle twice, for instance on
    // both press and release.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestWidgets::switchDisabled()
{
    Switch toggle;
    toggle.setEnabled(false);
    showActive(toggle);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(!toggle.isChecked());
}

void TestWidgets::datePickerInitialDate_data()
{
    // Unusable text makes the picker start from today, held within its default range. The same
    // clamp here keeps the rows right after 2030 as well.
    const QDate today = std::clamp(QDate::currentDate(), QDate(2020, 1, 1), QDate(2030, 1, 1));
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("initial");
    QTest::newRow("a date") << u"2024-03-05"_s << QDate(2024, 3, 5);
    QTest::newRow("empty text") << QString() << today;
    QTest::newRow("not a date") << u"2024-13-40"_s << today;
    QTest::newRow("other format") << u"2024/03/05"_s << today;
    // A readable date outside the range goes to the nearer end and not to today: 2019-06-01
    // becomes 2020-01-01.
    QTest::newRow("before the range") << u"2019-06-01"_s << QDate(2020, 1, 1);
    QTest::newRow("after the range") << u"2031-02-02"_s << QDate(2030, 1, 1);
}

void TestWidgets::datePickerInitialDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, initial);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new DateBox(text, &window);
    layout->addWidget(box);
    showActive(window);
    // The box shows the text it was given even when it is no date; only the picker's starting day
    // falls back.
    QCOMPARE(box->text(), text);

    QTest::mouseClick(box, Qt::LeftButton);
    // The picker is a child of the box and opens without blocking, so the test can go on to
    // examine it right after the click.
    auto* dialog = box->findChild<DatePickerDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), u"datePickerDialog"_s);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->calendar()->selectedDate(), initial);
    QCOMPARE(dialog->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(dialog->calendar()->maximumDate(), QDate(2030, 1, 1));
    QCOMPARE(dialog->findChild<QPushButton*>(u"cancelButton"_s)->text(), u"취소"_s);
    QCOMPARE(dialog->findChild<QPushButton*>(u"okButton"_s)->text(), u"확인"_s);
    // A second click while it is open does not stack another picker.
    QCOMPARE(box->openPicker(), dialog);
    QCOMPARE(box->findChildren<DatePickerDialog*>().size(), 1);
    dialog->reject();
}

void TestWidgets::datePickerRange()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new DateBox(u"2024-12-31"_s, &window);
    // The range is set before the picker is opened, and the calendar takes both ends from it.
    box->setRange(QDate(2024, 1, 1), QDate(2024, 12, 31));
    layout->addWidget(box);
    showActive(window);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    auto* dialog = box->findChild<DatePickerDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->calendar()->minimumDate(), QDate(2024, 1, 1));
    QCOMPARE(dialog->calendar()->maximumDate(), QDate(2024, 12, 31));
    // The day after the last selectable one cannot be reached.
    QCOMPARE(dialog->selectedDate(), QDate(2024, 12, 31));
    // QCalendarWidget shows its days in an inner table view, which is the widget that takes the
    // arrow keys.
    auto* days = dialog->calendar()->findChild<QTableView*>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Right);
    QCOMPARE(dialog->selectedDate(), QDate(2024, 12, 31));
    // Moving left does change the day, which proves that the keys arrive and that the step to the
    // right was stopped by the range.
    QTest::keyClick(days, Qt::Key_Left);
    QCOMPARE(dialog->selectedDate(), QDate(2024, 12, 30));
    dialog->reject();
}

void TestWidgets::datePickerPick_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("확인 button") << false;
    QTest::newRow("enter on the day") << true;
}

void TestWidgets::datePickerPick()
{
    QFETCH(bool, byEnter);
    QWidget window;
    DateBox* box = showDateBox(window);
    QSignalSpy spy(box, &DateBox::datePicked);
    QTest::mouseClick(box, Qt::LeftButton);
    auto* dialog = box->findChild<DatePickerDialog*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* days = dialog->calendar()->findChild<QTableView*>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Right);
    // One step to the right of the box's 2024-03-05. The box itself changes only after the choice
    // is confirmed.
    QCOMPARE(dialog->selectedDate(), QDate(2024, 3, 6));
    if (byEnter)
        QTest::keyClick(days, Qt::Key_Return);
    else
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    QCOMPARE(box->text(), u"2024-03-06"_s);
    // Both ways of confirming must report the date once. Enter on a day could otherwise reach the
    // calendar and the default button and count twice.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), u"2024-03-06"_s);
    // The closed picker is deleted a little later, so the check repeats. Without the deletion
    // every opening would leave another dialog under the box.
    QTRY_VERIFY(!box->findChild<DatePickerDialog*>());
}

void TestWidgets::datePickerCancel_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("취소 button") << false;
    QTest::newRow("escape") << true;
}

void TestWidgets::datePickerCancel()
{
    QFETCH(bool, byEscape);
    QWidget window;
    DateBox* box = showDateBox(window);
    QSignalSpy spy(box, &DateBox::datePicked);
    QTest::mouseClick(box, Qt::LeftButton);
    auto* dialog = box->findChild<DatePickerDialog*>();
    QVERIFY(dialog);
    // Another day is selected first, so that cancelling has something to discard; with the old
    // date still selected, a picker that applied it anyway would pass.
    dialog->calendar()->setSelectedDate(QDate(2025, 7, 1));
    if (byEscape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"cancelButton"_s), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(box->text(), u"2024-03-05"_s);
    QCOMPARE(spy.count(), 0);
    QTRY_VERIFY(!box->findChild<DatePickerDialog*>());
}

void TestWidgets::confirmDeleteAnswers_data()
{
    // Holds either the object name of the button to click or one of the words escape and close,
    // which the test handles separately.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("삭제") << u"deleteButton"_s << true;
    QTest::newRow("취소") << u"cancelButton"_s << false;
    QTest::newRow("escape") << u"escape"_s << false;
    QTest::newRow("window closed") << u"close"_s << false;
}

void TestWidgets::confirmDeleteAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);
    QWidget window;
    window.resize(600, 400);
    showActive(window);
    // An optional tells "not answered yet" from "answered no", which a plain bool could not.
    std::optional<bool> answer;
    // The question is a coroutine that goes on when the dialog is answered. It runs up to the open
    // dialog before returning, so the dialog can be looked up right after this call.
    QCoro::connect(confirmDelete(&window, u"삭제"_s, u"삭제하시겠습니까?"_s), &window,
                   [&answer](bool confirmed) { answer = confirmed; });
    auto* dialog = window.findChild<QDialog*>(u"confirmDialog"_s);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    QCOMPARE(dialog->windowTitle(), u"삭제"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"confirmTextLabel"_s)->text(), u"삭제하시겠습니까?"_s);
    auto* cancel = dialog->findChild<QPushButton*>(u"cancelButton"_s);
    auto* remove = dialog->findChild<QPushButton*>(u"deleteButton"_s);
    QCOMPARE(cancel->text(), u"취소"_s);
    QCOMPARE(remove->text(), u"삭제"_s);
    QCOMPARE(remove->property("kind").toString(), u"danger"_s);
    // Showing the dialog must not produce an answer by itself.
    QVERIFY(!answer.has_value());

    if (how == u"escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (how == u"close")
        dialog->close();
    else
        QTest::mouseClick(dialog->findChild<QPushButton*>(how), Qt::LeftButton);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, expected);
    // The answer may arrive before the dialog object is gone, so its removal is awaited
    // separately.
    QTRY_VERIFY(!window.findChild<QDialog*>(u"confirmDialog"_s));
}

void TestWidgets::confirmDeleteParentDestroyed()
{
    // The callback is tied to this widget and not to the screen. Tied to the screen, it would be
    // dropped together with it and the answer could never be seen.
    QWidget keeper;
    auto* screen = new QWidget;
    showActive(*screen);
    std::optional<bool> answer;
    QCoro::connect(confirmDelete(screen, u"삭제"_s, u"삭제하시겠습니까?"_s), &keeper,
                   [&answer](bool confirmed) { answer = confirmed; });
    QVERIFY(screen->findChild<QDialog*>(u"confirmDialog"_s));
    // A screen renewed while its question is open: the caller still gets an answer, a no.
    delete screen;
    // A coroutine left waiting on the destroyed dialog would never resume; the repeated check
    // gives it time to do so through the event loop.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, false);
}

void TestWidgets::confirmedDeleteOutcomes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refusal"); // what the deletion fails with; empty when it succeeds
    QTest::addColumn<bool>("deleted");
    // How often the deletion may be started: once after a yes, also when it then fails, and not at
    // all after a cancel.
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("notice"); // the red notice; empty for none
    QTest::newRow("confirmed and deleted") << u"deleteButton"_s << QString() << true << 1 << QString();
    QTest::newRow("cancelled") << u"cancelButton"_s << QString() << false << 0 << QString();
    // The notice joins a fixed sentence to the error's own text, and the "Exception: " prefix
    // belongs to what the user sees.
    QTest::newRow("failed") << u"deleteButton"_s << u"거래처가 사용 중입니다"_s << false << 1
                            << u"삭제하지 못했습니다. Exception: 거래처가 사용 중입니다"_s;
}

void TestWidgets::confirmedDeleteOutcomes()
{
    QFETCH(QString, button);
    QFETCH(QString, refusal);
    QFETCH(bool, deleted);
    QFETCH(int, runs);
    QFETCH(QString, notice);
    QWidget window;
    window.resize(800, 600);
    auto* screen = new QWidget(&window);
    showActive(window);
    int started = 0;
    // Stands in for the real deletion. It counts its calls and returns a future that is already
    // finished, carrying an AppError when the row names a refusal. The refusal is captured by
    // value, while the counter is shared with the test.
    const auto remove = [&started, refusal] {
        ++started;
        QPromise<void> promise;
        promise.start();
        if (!refusal.isEmpty())
            promise.setException(AppError(refusal));
        promise.finish();
        return promise.future();
    };
    std::optional<bool> answer;
    QCoro::connect(runConfirmedDelete(screen, u"삭제 확인"_s, u"가나상사을(를) 삭제하시겠습니까?"_s, remove), &window,
                   [&answer](bool done) { answer = done; });
    // The dialog is waited for here, so the test does not depend on its being open as soon as the
    // call returns.
    auto* dialog = waitForChild<QDialog>(&window, u"confirmDialog"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"삭제 확인"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"confirmTextLabel"_s)->text(), u"가나상사을(를) 삭제하시겠습니까?"_s);
    // Nothing is deleted before the answer.
    QCOMPARE(started, 0);

    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, deleted);
    QCOMPARE(started, runs);
    Snackbar* bar = Snackbar::current(&window);
    // No bar reads as an empty text, so one comparison covers both the rows with a notice and
    // those without.
    QCOMPARE(bar ? bar->text() : QString(), notice);
    if (bar)
        QCOMPARE(bar->kind(), Snackbar::Kind::Failure);
}

void TestWidgets::formDialogClosesOnlyByButtons()
{
    QWidget window;
    showActive(window);
    FormDialog dialog(&window);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // The window frame offers no close button, but the system can still ask the window to close,
    // so close() is tried as well.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    dialog.close();
    QVERIFY(dialog.isVisible());
    // The refused attempts must not report a result either, since a listener would take finished
    // for the end of the dialog.
    QCOMPARE(finished.count(), 0);

    // cancel() gets past the refusal that Esc and close() meet and reports Rejected.
    dialog.cancel();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));

    // Reopened, Esc is still ignored; accept() closes.
    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1).at(0).toInt(), int(QDialog::Accepted));
}

void TestWidgets::summaryCardRow()
{
    SummaryCardRow row;
    row.addCard(u"총 건수"_s, u"3건"_s, Theme::color(Theme::Role::Primary));
    row.addCard(u"공급가액 합계"_s, u"1,500,000"_s, Theme::color(Theme::Role::Primary));
    row.addCard(u"세액 합계"_s, u"150,000"_s, Theme::color(Theme::Role::Primary));
    SummaryCard* total = row.addCard(u"합계금액"_s, u"1,650,000,000,000"_s, Theme::color(Theme::Role::Success));
    // 808 px divides evenly: four cards of 196 px and three gaps of 8 px give 784 + 24.
    row.resize(808, 90);
    showActive(row);

    QCOMPARE(row.cards().size(), 4);
    const int w = row.card(0)->width();
    for (int i = 0; i < 4; ++i) {
        // Equal widths with 1 px of tolerance, since a style may lead to a rounded share. The long
        // amount in the last card must not take more than its part.
        QVERIFY2(qAbs(row.card(i)->width() - w) <= 1, qPrintable(u"card %1"_s.arg(i)));
        if (i > 0)
            QCOMPARE(row.card(i)->x() - row.card(i - 1)->geometry().right() - 1, 8);
    }
    // right() is the last pixel inside a rectangle, so the last card ends at width - 1. The gap
    // computed in the loop subtracts 1 for the same reason.
    QCOMPARE(row.card(3)->geometry().right(), row.width() - 1);
    QCOMPARE(row.card(0)->property("role").toString(), u"card"_s);

    QCOMPARE(total->value(), u"1,650,000,000,000"_s);
    QCOMPARE(total->label(), u"합계금액"_s);
    QCOMPARE(total->valueColor(), Theme::color(Theme::Role::Success));
    QCOMPARE(total->valuePointSize(), 16);
    QVERIFY(total->valueLabel()->font().bold());
    QCOMPARE(total->captionLabel()->font().pixelSize(), 11);
    // The value sits above its label.
    QVERIFY(total->valueLabel()->geometry().bottom() < total->captionLabel()->geometry().top());

    total->setValue(u"-110,000"_s);
    total->setLabel(u"합계"_s);
    total->setValueColor(Theme::color(Theme::Role::Danger));
    total->setValuePointSize(15);
    QCOMPARE(total->valueLabel()->text(), u"-110,000"_s);
    QCOMPARE(total->captionLabel()->text(), u"합계"_s);
    QCOMPARE(total->valueColor(), Theme::color(Theme::Role::Danger));
    QCOMPARE(total->valuePointSize(), 15);
    // Colour and size were set after the card was built, and neither may reset the bold weight.
    QVERIFY(total->valueLabel()->font().bold());

    row.clear();
    QVERIFY(row.cards().isEmpty());
    // The cards must be destroyed at once and not merely hidden or queued for deletion, so new
    // ones can be added without the old ones beside them.
    QVERIFY(row.findChildren<SummaryCard*>().isEmpty());
}

void TestWidgets::suggestionFiltering_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = {u"모니터 27인치"_s, u"키보드"_s, u"마우스"_s, u"Abacus"_s};
    QTest::newRow("nothing typed") << QString() << all;
    // One hit comes from a code and the other from a name. The result keeps the list's order and
    // is not sorted by how well an entry matches.
    QTest::newRow("code in lower case") << u"ab"_s << QStringList{u"마우스"_s, u"Abacus"_s};
    QTest::newRow("upper case") << u"AB"_s << QStringList{u"마우스"_s, u"Abacus"_s};
    QTest::newRow("mixed case") << u"aB"_s << QStringList{u"마우스"_s, u"Abacus"_s};
    QTest::newRow("code") << u"mn2"_s << QStringList{u"모니터 27인치"_s};
    QTest::newRow("name") << u"27인"_s << QStringList{u"모니터 27인치"_s};
    QTest::newRow("no match") << u"zz"_s << QStringList{};
}

void TestWidgets::suggestionFiltering()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Takes the first focus, so the field gains its own by the click below and the popup is seen
    // to open because of it.
    auto* other = new QLineEdit(&window);
    auto* field = new SuggestionField(&window);
    field->setPlaceholderText(u"품목명 입력/선택"_s);
    field->setSource(itemSource);
    layout->addWidget(other);
    layout->addWidget(field);
    layout->addStretch(1);
    window.resize(400, 500);
    showActive(window);
    QVERIFY(!field->isPopupVisible());

    // Focus by click opens the popup with every entry.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QVERIFY(field->isPopupVisible());
    QCOMPARE(field->popupView()->model()->rowCount(), items.size());
    QVERIFY(qobject_cast<SuggestionDelegate*>(field->popupView()->itemDelegate()));
    // Two-line entries are taller than one-line ones.
    QVERIFY(field->popupView()->sizeHintForRow(0) > field->popupView()->sizeHintForRow(2));

    // Typing goes to the popup's window as on a desktop; the field must still receive it.
    typeInto(field, typed);
    QCOMPARE(field->text(), typed);
    QCOMPARE(titles(field->currentSuggestions()), expected);
    // A list without matches closes the popup instead of leaving an empty frame on screen.
    QCOMPARE(field->isPopupVisible(), !expected.isEmpty());
    if (!expected.isEmpty()) {
        QCOMPARE(field->popupView()->model()->rowCount(), expected.size());
        QCOMPARE(field->popupView()->model()->index(0, 0).data().toString(), expected.first());
    }

    // Deleting back to nothing shows every entry again.
    for (int i = 0; i < typed.size(); ++i)
        pressInto(field, Qt::Key_Backspace);
    // In the "no match" row the popup had closed, so deleting the text must also open it again.
    // With nothing typed no key was sent and it is simply still open.
    QVERIFY(field->text().isEmpty());
    QVERIFY(field->isPopupVisible());
    QCOMPARE(field->currentSuggestions().size(), items.size());
}

void TestWidgets::suggestionChooseByKeys()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new SuggestionField(&window);
    field->setSource(itemSource);
    layout->addWidget(field);
    layout->addStretch(1);
    window.resize(400, 400);
    showActive(window);
    QSignalSpy spy(field, &SuggestionField::suggestionChosen);
    QTest::mouseClick(field, Qt::LeftButton);
    typeInto(field, u"a"_s);
    QCOMPARE(titles(field->currentSuggestions()), (QStringList{u"마우스"_s, u"Abacus"_s}));
    // Nothing is highlighted after typing, so the first Down goes to row 0 and the second to row
    // 1.
    QTest::keyClick(field->popupView(), Qt::Key_Down);
    QTest::keyClick(field->popupView(), Qt::Key_Down);
    QCOMPARE(field->popupView()->currentIndex().row(), 1);
    QTest::keyClick(field->popupView(), Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    const auto chosen = spy.at(0).at(0).value<Suggestion>();
    QCOMPARE(chosen.title, u"Abacus"_s);
    QCOMPARE(chosen.trailing, u"1,000원"_s);
    // The value is the position in the full list, 3, although the entry was row 1 of the filtered
    // popup.
    QCOMPARE(chosen.data.toInt(), 3);
    QVERIFY(!field->isPopupVisible());
    // The receiver decides the text; the field keeps what was typed.
    QCOMPARE(field->text(), u"a"_s);
    QVERIFY(field->hasFocus());

    // Esc closes the popup without choosing.
    typeInto(field, u"b"_s);
    // The new character follows the kept "a", and "ab" still matches two entries, so typing after
    // a choice opens the popup again.
    QVERIFY(field->isPopupVisible());
    QTest::keyClick(field->popupView(), Qt::Key_Escape);
    QVERIFY(!field->isPopupVisible());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(field->text(), u"ab"_s);
}

void TestWidgets::suggestionChooseByClick()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new SuggestionField(&window);
    field->setSource(itemSource);
    layout->addWidget(other);
    layout->addWidget(field);
    layout->addStretch(1);
    window.resize(400, 400);
    showActive(window);
    // The other field comes first in the focus order, which makes Tab lead into the suggestion
    // field.
    QVERIFY(other->hasFocus());
    QSignalSpy spy(field, &SuggestionField::suggestionChosen);
    QTest::keyClick(other, Qt::Key_Tab);
    QVERIFY(field->hasFocus());
    // Arriving by keyboard opens the popup just as a click does.
    QVERIFY(field->isPopupVisible());
    auto* view = field->popupView();
    // Nothing is typed, so the popup holds the full list and row 2 is the mouse entry, whose data
    // the checks below expect.
    const QRect entry = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
    QCOMPARE(spy.count(), 1);
    const auto chosen = spy.at(0).at(0).value<Suggestion>();
    QCOMPARE(chosen.title, u"마우스"_s);
    QCOMPARE(chosen.trailing, u"15,000원"_s);
    QVERIFY(!field->isPopupVisible());
    // A choice is only signalled. The field does not write the title into itself, so it stays
    // empty until a receiver sets a text.
    QVERIFY(field->text().isEmpty());
}

void TestWidgets::suggestionEnterWithoutHighlight()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new SuggestionField(&window);
    field->setSource(itemSource);
    layout->addWidget(field);
    window.resize(400, 300);
    showActive(window);
    QSignalSpy spy(field, &SuggestionField::suggestionChosen);
    QTest::mouseClick(field, Qt::LeftButton);
    typeInto(field, u"마"_s);
    QVERIFY(field->isPopupVisible());
    // A match is not highlighted on its own, so Enter keeps what was typed. This lets the user
    // enter a name that merely resembles one in the list.
    QVERIFY(!field->popupView()->currentIndex().isValid());
    QTest::keyClick(field->popupView(), Qt::Key_Return);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!field->isPopupVisible());
    QCOMPARE(field->text(), u"마"_s);
}

void TestWidgets::suggestionPopupSize()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new SuggestionField(&window);
    layout->addWidget(field);
    layout->addStretch(1);
    window.resize(200, 600);
    // Forty entries of two lines exceed the popup's greatest height, and this source ignores the
    // typed text, so the number stays fixed.
    field->setSource([](const QString&) {
        QList<Suggestion> many;
        for (int i = 0; i < 40; ++i)
            many.append({u"품목 %1"_s.arg(i), u"코드 %1"_s.arg(i), fmtNum(1000 * i) + u"원"_s, i});
        return many;
    });
    showActive(window);
    QTest::mouseClick(field, Qt::LeftButton);
    auto* view = field->popupView();
    QVERIFY(view->isVisible());
    // The window is 200 px wide, so the popup's width is not bound to that of the field.
    QCOMPARE(view->width(), SuggestionField::popupMaxWidth);
    QCOMPARE(view->height(), SuggestionField::popupMaxHeight);
    // Compared in screen coordinates, because the popup is a window of its own: its top left
    // corner touches the field's bottom left one.
    QCOMPARE(view->mapToGlobal(QPoint(0, 0)), field->mapToGlobal(QPoint(0, field->height())));
    QVERIFY(view->verticalScrollBar()->maximum() > 0);

    // Few entries: the popup is only as high as they are.
    field->setSource(itemSource);
    // The source was replaced while the popup was open, so it has to refill and shrink without
    // closing.
    QVERIFY(view->isVisible());
    QVERIFY(view->height() < SuggestionField::popupMaxHeight);
    int rows = 0;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        rows += view->sizeHintForRow(i);
    // The frame adds its width at the top and at the bottom; with less height the last entry would
    // be cut or a scroll bar would appear.
    QCOMPARE(view->height(), rows + 2 * qobject_cast<QFrame*>(view)->frameWidth());
}

void TestWidgets::suggestionEntryHeights()
{
    SuggestionModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The second entry has a subtitle and the first has none, which is the difference the height
    // check at the end looks for.
    model.setSuggestions({{u"이름만"_s, {}, {}, {}}, {u"두 줄"_s, u"A1 · 부품 · 개"_s, u"1,000원"_s, 7}});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, 0).data(SuggestionModel::SubtitleRole).toString(), u"A1 · 부품 · 개"_s);
    QCOMPARE(model.index(1, 0).data(SuggestionModel::TrailingRole).toString(), u"1,000원"_s);
    QCOMPARE(model.index(1, 0).data(SuggestionModel::DataRole).toInt(), 7);
    SuggestionDelegate delegate;
    QStyleOptionViewItem option;
    // The delegate is measured without a view, so the option has to supply the font that the line
    // heights come from.
    option.font = QApplication::font();
    const int one = delegate.sizeHint(option, model.index(0, 0)).height();
    const int two = delegate.sizeHint(option, model.index(1, 0)).height();
    QVERIFY(two > one);
}

void TestWidgets::flowLayoutWraps()
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> boxes;
    for (int i = 0; i < 3; ++i) {
        auto* box = new QWidget(&host);
        // The third box is twice as tall as the others, which makes the alignment within a line
        // visible.
        box->setFixedSize(100, i == 2 ? 40 : 20);
        flow->addWidget(box);
        boxes << box;
    }
    // Wide enough: one line, each box on the line's bottom edge.
    flow->setGeometry(QRect(0, 0, 400, flow->heightForWidth(400)));
    QCOMPARE(flow->heightForWidth(400), 40);
    // The line is as high as its tallest box, 40, so the 20 px boxes start at y = 20. Each x adds
    // a box and a gap: 0, 110, 220, and the line ends at 320 of 400.
    QCOMPARE(boxes.at(0)->geometry(), QRect(0, 20, 100, 20));
    QCOMPARE(boxes.at(1)->geometry(), QRect(110, 20, 100, 20));
    QCOMPARE(boxes.at(2)->geometry(), QRect(220, 0, 100, 40));
    // Too narrow for the third: it moves to a second line.
    flow->setGeometry(QRect(0, 0, 250, flow->heightForWidth(250)));
    // Two boxes need 210 of the 250 px and three would need 320. The first line is now 20 high, so
    // the third box starts at 20 + 10 = 30 and the total is 70.
    QCOMPARE(flow->heightForWidth(250), 20 + 10 + 40);
    QCOMPARE(boxes.at(2)->geometry(), QRect(0, 30, 100, 40));
    // Narrower than one box: every box on its own line, none dropped.
    QCOMPARE(flow->heightForWidth(50), 20 + 10 + 20 + 10 + 40);
}

// Widgets need a full QApplication, which this macro creates before the tests and which
// initTestCase casts to.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
