// The typed list models, each under QAbstractItemModelTester from before its first change, read through the roles
// the view reads.
#include "support/test_support.h"
#include "ui/invoices/invoice_table_model.h"
#include "ui/invoices/summary_table_model.h"
#include "ui/partners/partner_table_model.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// QCOMPARE checks the whole flag set, so a cell that is right-aligned but not vertically centred
// does not match.
constexpr Qt::Alignment rightAligned = Qt::AlignRight | Qt::AlignVCenter;

// Reads a cell through its index, as a view does. An invalid index gives an invalid QVariant,
// which the background and overflow checks below test for with isValid().
QVariant at(const QAbstractItemModel& model, int row, int column, int role)
{
    return model.index(row, column).data(role);
}

// Derives the amounts from the supply: tax is a tenth by integer division, and the total is their
// sum. A supply of -2000 gives tax -200 and total -2200, the figures invoiceRows() expects.
Invoice invoice(qint64 id, const QString& issueType, qint64 supply, const QString& partner = {})
{
    Invoice i;
    i.id = id;
    i.invoice_date = u"2026-03-02"_s;
    i.type = u"과세"_s;
    i.issue_type = issueType;
    i.supply_amount = supply;
    i.tax_amount = supply / 10;
    i.total_amount = supply + supply / 10;
    i.bill_type = u"영수"_s;
    // An empty partner leaves the field as Invoice sets it up, which gives the tests a row without
    // a partner.
    if (!partner.isEmpty())
        i.partner_name = partner;
    // Only electronic invoices get a transmission status and an approval number, so a test that
    // reads those columns needs an invoice of this type.
    if (issueType == u"전자"_s) {
        i.tx_status = u"완료"_s;
        i.approval_no = u"20261215-41000000-12345678"_s;
    }
    return i;
}
} // namespace

// Each test function builds its own model and shares no state with the others. The row tests
// attach the tester while the model is still empty, then go from empty to filled and back, so
// every reset they make is watched.
class TestTableModels : public QObject {
    Q_OBJECT
private slots:
    // The list travels as an int and is cast back in the test. The actions column holds the
    // separate labels, while shown holds the same labels joined by a space, or "-" when there are
    // none.
    void invoiceActionsByList_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("issueType");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("shown");
        using L = InvoiceTableModel::List;
        QTest::newRow("issue, not issued")
            << int(L::Issue) << u"미발행"_s << QStringList{u"발행"_s, u"삭제"_s} << u"발행 삭제"_s;
        // A paper invoice loses the issue action but can still be deleted.
        QTest::newRow("issue, paper") << int(L::Issue) << u"종이"_s << QStringList{u"삭제"_s} << u"삭제"_s;
        QTest::newRow("sales, electronic") << int(L::Sales) << u"전자"_s << QStringList{u"수정발행"_s} << u"수정발행"_s;
        QTest::newRow("sales, paper") << int(L::Sales) << u"종이"_s << QStringList{} << u"-"_s;
        QTest::newRow("purchases, any") << int(L::Purchases) << u"미발행"_s << QStringList{u"전자저장"_s, u"종이저장"_s}
                                        << u"전자저장 종이저장"_s;
    }
    // Checks the same cell twice: as the list of actions it offers and as the text it displays.
    // The two must agree for each combination of list and issue type.
    void invoiceActionsByList()
    {
        QFETCH(int, list);
        QFETCH(QString, issueType);
        QFETCH(QStringList, actions);
        QFETCH(QString, shown);
        InvoiceTableModel model{InvoiceTableModel::List(list)};
        model.setInvoices({invoice(1, issueType, 1000)});
        QCOMPARE(actionsOf(&model, 0, InvoiceTableModel::Actions), actions);
        QCOMPARE(cellText(&model, 0, InvoiceTableModel::Actions), shown);
    }

    void invoiceRows()
    {
        InvoiceTableModel model{InvoiceTableModel::List::Issue};
        // Has to outlive every setInvoices() call below. In QtTest mode a broken model rule is
        // reported as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The placeholder is not a row: rowCount() stays 0 while it is shown, and invoiceAt(0)
        // finds nothing.
        model.setInvoices({});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.isPlaceholderShown());
        QVERIFY(!model.invoiceAt(0));

        // Row 0 has a negative amount and a partner; row 1 is electronic and has no partner. The
        // checks below pick the row that has the value they need.
        model.setInvoices({invoice(7, u"미발행"_s, -2000, u"가나상사"_s), invoice(8, u"전자"_s, 1500000)});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), int(InvoiceTableModel::ColumnCount));
        // Rows 0 and 1 exist, so 2 is the first row past the end and must give nothing.
        QCOMPARE(model.invoiceAt(1)->id, std::optional<qint64>(8));
        QVERIFY(!model.invoiceAt(2));
        // Fields left unset read as "-", and negative amounts keep their sign in front of the
        // grouped digits.
        QCOMPARE(rowTexts(&model, 0, InvoiceTableModel::Actions),
                 QStringList({u"2026-03-02"_s, u"과세"_s, u"가나상사"_s, u"-"_s, u"-2,000"_s, u"-200"_s, u"-2,200"_s,
                              u"영수"_s, u"미발행"_s, u"-"_s, u"-"_s, u"-"_s}));
        // Amounts: right-aligned, compared by value, the total bold.
        QCOMPARE(at(model, 0, InvoiceTableModel::Total, DataTableModel::RawValueRole).toLongLong(), -2200);
        QCOMPARE(at(model, 1, InvoiceTableModel::Supply, Qt::TextAlignmentRole).value<Qt::Alignment>(), rightAligned);
        // The header must line up with the amounts under it, so it is held to the same alignment
        // as the cells.
        QCOMPARE(
            model.headerData(InvoiceTableModel::Supply, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            rightAligned);
        QCOMPARE(at(model, 0, InvoiceTableModel::Total, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        // Badges carry their fill and text colour; the issue screen's state is small blue-grey.
        QCOMPARE(at(model, 0, InvoiceTableModel::Type, DataTableModel::BadgeRole).value<QColor>(), QColor(0x0D6EFD));
        // The comparison includes alpha: 222 of 255 is black at about 87 percent.
        QCOMPARE(at(model, 0, InvoiceTableModel::IssueType, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0, 222));
        QCOMPARE(at(model, 1, InvoiceTableModel::TxStatus, Qt::ForegroundRole).value<QColor>(), QColor(0x607D8B));
        // QFont::pixelSize() is -1 for a font sized in points, so this also requires the size to
        // be set in pixels.
        QCOMPARE(at(model, 1, InvoiceTableModel::TxStatus, Qt::FontRole).value<QFont>().pixelSize(), 11);
        QCOMPARE(model.headerData(InvoiceTableModel::TxStatus, Qt::Horizontal, Qt::DisplayRole).toString(), u"상태"_s);
        // Only names and memos may be cut short.
        for (int c = 0; c < InvoiceTableModel::ColumnCount; ++c) {
            // The loop covers all columns up to ColumnCount, so a new column that elides fails
            // here until it is added to this condition.
            const bool elides = c == InvoiceTableModel::PartnerName || c == InvoiceTableModel::Memo;
            QCOMPARE(model.headerData(c, Qt::Horizontal, DataTableModel::ColumnElidesRole).toBool(), elides);
        }

        // Going from two rows back to none must bring the placeholder back.
        model.setInvoices({});
        QCOMPARE(shownPlaceholder(&model), u"조회된 내역이 없습니다."_s);
    }

    // Follows the same path as invoiceRows(): placeholder, one filled row, then empty again. The
    // two fields left unset on the partner show as "-".
    void partnerRows()
    {
        PartnerTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPartners({});
        QCOMPARE(shownPlaceholder(&model), u"등록된 거래처가 없습니다."_s);
        Partner full;
        full.id = 3;
        full.name = u"나중상사"_s;
        full.business_no = u"123-45-67890"_s;
        full.email = u"a@b.kr"_s;
        model.setPartners({full});
        QCOMPARE(rowTexts(&model, 0, PartnerTableModel::Actions),
                 QStringList({u"나중상사"_s, u"123-45-67890"_s, u"-"_s, u"-"_s, u"a@b.kr"_s}));
        QCOMPARE(at(model, 0, PartnerTableModel::Name, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        QCOMPARE(at(model, 0, PartnerTableModel::BusinessNo, Qt::ForegroundRole).value<QColor>(), QColor(0x6C757D));
        // The actions are read as objects rather than text because their order, ids, colour and
        // destructive flag all matter: edit comes first, delete second.
        const auto actions =
            at(model, 0, PartnerTableModel::Actions, DataTableModel::ActionsRole).value<QList<CellAction>>();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).id, int(PartnerTableModel::Edit));
        QCOMPARE(actions.at(1).id, int(PartnerTableModel::Delete));
        QVERIFY(actions.at(1).destructive);
        QCOMPARE(actions.at(1).color, QColor(0xDC3545));
        QCOMPARE(model.partnerAt(0)->id, std::optional<qint64>(3));
        QVERIFY(!model.partnerAt(1));
        // Row 0 held a partner a moment ago; after the reset it must no longer be reachable.
        model.setPartners({});
        QVERIFY(!model.partnerAt(0));
    }

    // The model adds a totals row after the data, so one summary row makes rowCount() 2. With no
    // data there is no totals row either, and the count is 0.
    void summaryRows()
    {
        SummaryTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(shownPlaceholder(&model), u"조회된 내역이 없습니다."_s);
        SummaryRow a;
        a.name = u"가나상사"_s;
        a.cnt = 2;
        a.supply_total = 1500;
        a.tax_total = 150;
        a.grand_total = 1650;
        // Differs from the first row only in name and supply, so when both are added up only the
        // supply column overflows: 1500 plus the largest qint64.
        SummaryRow b = a;
        b.name = u"다라물산"_s;
        b.supply_total = std::numeric_limits<qint64>::max();
        model.setRows({a});
        QCOMPARE(model.rowCount(), 2);
        // With one data row the totals row is row 1 and repeats its figures: 2, 1,500, 150 and
        // 1,650. Its second cell is empty, not the "-" a data row shows.
        QVERIFY(model.isTotalsRow(1));
        QCOMPARE(rowTexts(&model, 0), QStringList({u"가나상사"_s, u"-"_s, u"2"_s, u"1,500"_s, u"150"_s, u"1,650"_s}));
        QCOMPARE(rowTexts(&model, 1), QStringList({u"합계"_s, QString(), u"2"_s, u"1,500"_s, u"150"_s, u"1,650"_s}));
        QCOMPARE(at(model, 0, SummaryTableModel::Count, DataTableModel::RawValueRole).toLongLong(), 2);
        QCOMPARE(at(model, 0, SummaryTableModel::Count, Qt::TextAlignmentRole).value<Qt::Alignment>(), rightAligned);
        // A data row must leave the background unset, not give a default colour; only the totals
        // row is tinted.
        QVERIFY(!at(model, 0, SummaryTableModel::Supply, Qt::BackgroundRole).isValid());
        QCOMPARE(at(model, 1, SummaryTableModel::Supply, Qt::BackgroundRole).value<QColor>(), QColor(0xF0F4FF));
        QCOMPARE(at(model, 1, SummaryTableModel::Supply, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        QCOMPARE(at(model, 1, SummaryTableModel::Grand, Qt::ForegroundRole).value<QColor>(), QColor(0x0D6EFD));
        // A total past 64 bits says so instead of wrapping.
        model.setRows({a, b});
        // With two data rows the totals row moves to row 2. The overflow stays within its own
        // column: supply has no raw value, while tax still adds up to 150 + 150 = 300.
        QCOMPARE(rowTexts(&model, 2).at(SummaryTableModel::Supply), fmtSum(std::nullopt));
        QVERIFY(!at(model, 2, SummaryTableModel::Supply, DataTableModel::RawValueRole).isValid());
        QCOMPARE(rowTexts(&model, 2).at(SummaryTableModel::Tax), u"300"_s);
        model.setRows({});
        QVERIFY(model.isPlaceholderShown());
        QCOMPARE(model.rowCount(), 0);
    }
};

// Creates the application object that the QFont checks rely on.
QTEST_MAIN(TestTableModels)
#include "test_table_models.moc"
