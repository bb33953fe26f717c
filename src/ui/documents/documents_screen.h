#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DataTable;
class DocumentFormDialog;
class DocumentTableModel;
class QStackedWidget;

// The documents of one type ("견적서", "거래명세표", "입금표"): list, details, issuing, printing, deleting, and the
// entry dialog for a new one. The screen does every write and the reload after it.
class DocumentsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Loading, Empty, Table };

    explicit DocumentsScreen(const QString& docType, QWidget* parent = nullptr);

    QString docType() const { return m_docType; }
    Body body() const;
    DocumentTableModel* model() const { return m_model; }
    DataTable* table() const { return m_table; }

    QCoro::Task<> load();
    QCoro::Task<> openForm();
    QCoro::Task<> showDetail(Document document);
    QCoro::Task<> issue(Document document);
    QCoro::Task<> print(Document document);
    QCoro::Task<> confirmAndDelete(Document document);

signals:
    // A load finished and the body shows its rows.
    void loaded();
    // The entry dialog is open (for whoever drives the screen).
    void formOpened(DocumentFormDialog* dialog);

private:
    void onAction(int row, int action);
    QCoro::Task<> store(QPointer<DocumentFormDialog> dialog);

    QString m_docType;
    DocumentTableModel* m_model;
    QStackedWidget* m_stack;
    DataTable* m_table;
};
