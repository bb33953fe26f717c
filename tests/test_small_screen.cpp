// The smallest window with the assistant open leaves a narrow work area: nothing may be cut or overlap there, and
// icons stay sharp at any scaling.
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/inventory/inbound_screen.h"
#include "ui/inventory/inventory_status_screen.h"
#include "ui/inventory/warehouse_transfer_screen.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/partners/company_screen.h"
#include "ui/partners/partner_form_dialog.h"
#include "ui/shell/home_shell.h"
#include "ui/shell/quorvan_app.h"
#include "widgets/date_box.h"
#include "widgets/period_filter.h"
#include "widgets/settings_parts.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// The work area of a 1024 × 640 window with the sidebar and the assistant panel: what the screens get.
const QSize narrowArea(1024 - 200 - HomeShell::panelOpenWidth, 640 - 46);
const QString wrongNumber = u"123-45-67890"_s;

// The screen exactly as large as the work area, as the main window gives it, however much it would like.
template <typename Screen> Screen* openNarrow(QWidget& window)
{
    window.resize(narrowArea);
    auto* screen = new Screen(&window);
    QSignalSpy loaded(screen, &Screen::loaded);
    screen->setGeometry(QRect(QPoint(), narrowArea));
    window.show();
    return QTest::qWaitFor([&] { return loaded.count() == 1; }) ? screen : nullptr;
}

QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

// Shown whole: as large as it asks to be (at its width, for wrapped text) and inside its window.
bool shownWhole(const QWidget* w)
{
    const int height = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
    return w->isVisible() && w->width() >= w->minimumSizeHint().width() && w->height() >= height &&
           w->window()->rect().contains(inWindow(w));
}
} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_docs.use());
        // Sizes as the user sees them: the application's typeface and sheet.
        QuorvanApp::applyLook(*qApp);
    }

    void stockFiltersDoNotOverlap()
    {
        Warehouse w;
        w.name = u"본사 창고"_s;
        w.is_active = true;
        const qint64 warehouse = wait(DbHelper::insertWarehouse(w));
        for (int i = 0; i < 3; ++i) {
            InventoryItem item;
            item.name = u"품목 %1"_s.arg(i);
            item.safety_stock = 10;
            item.is_active = true;
            InventoryInbound in;
            in.inbound_date = today();
            in.warehouse_id = warehouse;
            in.item_id = wait(DbHelper::insertInventoryItem(item));
            in.quantity = 2;
            wait(DbHelper::insertInbound(in));
        }
        QWidget window;
        auto* screen = openNarrow<InventoryStatusScreen>(window);
        QVERIFY(screen);
        auto* chip = screen->findChild<QPushButton*>(u"lowOnlyChip"_s);
        auto* badge = screen->findChild<QLabel*>(u"lowStockBadgeLabel"_s);
        auto* warehouses = screen->findChild<QComboBox*>(u"warehouseFilterComboBox"_s);
        QCOMPARE(badge->text(), u"⚠ 3개 품목 안전재고 미달"_s);
        for (const bool on : {false, true}) {
            chip->setChecked(on); // its text grows by a check mark
            QTRY_VERIFY(shownWhole(chip));
            QVERIFY(shownWhole(badge));
            QVERIFY(shownWhole(warehouses));
            QVERIFY(!inWindow(chip).intersects(inWindow(warehouses)));
            QVERIFY(!inWindow(badge).intersects(inWindow(warehouses)));
            QVERIFY(!inWindow(badge).intersects(inWindow(chip)));
        }
    }

    // The period filters wrap instead of overlapping: every part of the band shows whole, none over another.
    void periodFiltersWrap_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("issue") << u"issue"_s;
        QTest::newRow("receipts") << u"receipts"_s;
        QTest::newRow("transfers") << u"transfers"_s;
    }

    void periodFiltersWrap()
    {
        QFETCH(QString, screen);
        QWidget window;
        QWidget* shown = nullptr;
        if (screen == u"issue"_s)
            shown = openNarrow<InvoicesScreen>(window);
        else if (screen == u"receipts"_s)
            shown = openNarrow<InboundScreen>(window);
        else
            shown = openNarrow<WarehouseTransferScreen>(window);
        QVERIFY(shown);
        auto* filter = shown->findChild<PeriodFilter*>();
        QVERIFY(filter);
        QList<QWidget*> parts;
        for (QWidget* w : filter->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible())
                parts << w;
        }
        QVERIFY(parts.size() >= 2);
        QVERIFY(parts.contains(filter->searchButton()));
        for (QWidget* a : std::as_const(parts)) {
            QVERIFY2(shownWhole(a), qPrintable(a->objectName()));
            for (QWidget* b : std::as_const(parts))
                QVERIFY(a == b || !inWindow(a).intersects(inWindow(b)));
        }
    }

    // A warning under one field of a row keeps the row's fields on one line and shows all of its text.
    void companyWarningKeepsTheRowAligned()
    {
        QWidget window;
        auto* screen = openNarrow<CompanyScreen>(window);
        QVERIFY(screen);
        auto* number = screen->findChild<QLineEdit*>(u"business_noLineEdit"_s);
        const int top = inWindow(number).top();
        number->setText(wrongNumber);
        auto* warning = screen->findChild<QLabel*>(u"business_noLineEditWarningLabel"_s);
        QTRY_VERIFY(warning->isVisible());
        QTRY_VERIFY(shownWhole(warning));
        for (const QString& name : {u"company_nameLineEdit"_s, u"rep_nameLineEdit"_s, u"business_noLineEdit"_s}) {
            auto* field = screen->findChild<QLineEdit*>(name);
            QCOMPARE(inWindow(field).top(), top);
            QCOMPARE(field->height(), field->sizeHint().height());
        }
        // Empty dates are boxes as wide as a date, not slivers.
        for (const QString& name : {u"biz_start_dateDateBox"_s, u"fiscal_startDateBox"_s, u"fiscal_endDateBox"_s}) {
            auto* box = screen->findChild<DateBox*>(name);
            QVERIFY(box->text().isEmpty());
            QVERIFY(box->width() > box->fontMetrics().horizontalAdvance(u"0000-00-00"_s) + 24);
        }
        QCOMPARE(screen->findChild<QPushButton*>(u"saveCompanyButton"_s)->text(), u"저장"_s);
    }

    // The dialog grows with the warning: all its lines show and the field keeps its height.
    void partnerWarningShowsWhole()
    {
        QWidget window;
        window.resize(1024, 640);
        window.show();
        PartnerFormDialog dialog({}, &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* number = dialog.findChild<QLineEdit*>(u"businessNoLineEdit"_s);
        const int fieldHeight = number->height();
        number->setText(wrongNumber);
        auto* warning = dialog.findChild<QLabel*>(u"businessNoLineEditWarningLabel"_s);
        QTRY_VERIFY(shownWhole(warning));
        QVERIFY(warning->height() > warning->fontMetrics().height()); // two lines at this width
        QCOMPARE(number->height(), fieldHeight);
        auto* save = dialog.findChild<QPushButton*>(u"saveButton"_s);
        QVERIFY(dialog.rect().contains(inWindow(save)));
    }

    // Line icons are drawn for the pixel ratio asked for (a fixed pixmap would come back at its own size), on a
    // clear background.
    void iconsAreDrawnAtEveryScale_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
        QTest::newRow("300 %") << 3.0;
    }

    void iconsAreDrawnAtEveryScale()
    {
        QFETCH(qreal, ratio);
        for (const Glyph glyph : {Glyph::Save, Glyph::Calendar, Glyph::Search}) {
            const QImage image =
                lineIcon(glyph, Theme::Role::Primary).pixmap(QSize(18, 18), ratio).toImage().convertToFormat(
                    QImage::Format_ARGB32);
            const int side = qRound(18 * ratio);
            QCOMPARE(image.size(), QSize(side, side));
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            // Something is drawn.
            int solid = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x)
                    solid += image.pixelColor(x, y).alpha() >= 250 ? 1 : 0;
            }
            QVERIFY(solid > side / 2);
        }
    }

private:
    FreshDocumentsDir m_docs;
};

QTEST_MAIN(TestSmallScreen)
#include "test_small_screen.moc"
