// Prints one quotation to PDF the way the program's print does, for the package trial (scripts/package-trial.sh):
// copied beside an installed /usr/bin/quorvan, it finds the faces where the installed program does and writes the
// PDF into the user's documents folder. Prints the file's path. Not installed, not part of the suite.
#include "core/errors.h"
#include "services/output/pdf_service.h"

#include <QGuiApplication>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    Document quotation;
    quotation.doc_type = u"견적서"_s;
    quotation.doc_no = u"EST-20261219-001"_s;
    quotation.doc_date = u"2026-12-19"_s;
    quotation.customer_name = u"한빛상사"_s;
    DocumentItem monitor;
    monitor.item_name = u"네오 모니터"_s;
    monitor.quantity = 2;
    monitor.unit_price = 250000;
    monitor.supply_amount = 500000;
    monitor.tax_amount = 50000;
    quotation.supply_amount = monitor.supply_amount;
    quotation.tax_amount = monitor.tax_amount;
    quotation.total_amount = monitor.supply_amount + monitor.tax_amount;
    try {
        const QString path = PdfService::writePdf(std::nullopt, quotation, {monitor});
        std::printf("%s\n", path.toLocal8Bit().constData());
        return 0;
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}
