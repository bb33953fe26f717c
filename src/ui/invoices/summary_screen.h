#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QWidget>

class DataTable;
class QLabel;
class SummaryCardRow;
class SummaryTableModel;

// "합계표": per-partner sums of the issued invoices of one reporting period.
class SummaryScreen : public QWidget {
    Q_OBJECT
public:
    struct Period {
        QString name;
        QString from; // "MM-dd"
        QString to;   // "MM-dd"
    };
    static const QList<Period> periods;
    // 2020 to 2029, plus the current year in its place when it lies outside, so the field is never blank.
    static QStringList yearOptions(int currentYear);

    explicit SummaryScreen(QWidget* parent = nullptr);

    QString year() const { return m_year; }
    QString period() const { return m_period; }
    QString direction() const { return m_direction; }
    QString kind() const { return m_kind; }
    // First and last day of the chosen range, "yyyy-MM-dd".
    QString rangeFrom() const;
    QString rangeTo() const;
    QString captionText() const;
    QString titleText() const;
    const QList<SummaryRow>& rows() const { return m_rows; }
    DataTable* table() const { return m_table; }
    SummaryTableModel* model() const { return m_model; }

    QCoro::Task<> load();

signals:
    // A load finished and the table shows its rows.
    void loaded();

private:
    const Period& currentPeriod() const;
    void renderChoices();
    void renderRows();

    QString m_year;
    QString m_period;
    QString m_direction;
    QString m_kind;
    QList<SummaryRow> m_rows;
    SummaryTableModel* m_model = nullptr;

    QLabel* m_caption = nullptr;
    SummaryCardRow* m_cards = nullptr;
    QLabel* m_title = nullptr;
    DataTable* m_table = nullptr;
};
