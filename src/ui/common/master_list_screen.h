#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>

class DataTable;
class DataTableModel;
class QDialog;
class QStackedWidget;

// The body of the master-data lists (warehouses, stock items): a header with the register button, a loading
// page, an empty page with its "첫 번째 … 등록" button, and the list in a card. A subclass reads its records
// into its model, opens its form and answers its rows' actions; the base shows the right page, stores what a
// form hands over and deletes after the question, reloading after each write.
class MasterListScreen : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString objectName, title, subtitle;
        QString createText, createButtonName;
        QString firstText, firstButtonName;
        QString emptyGlyph, emptyText;
        QString tableName;
        QString screenName; // names the exported sheet and file
    };

    DataTable* table() const { return m_table; }
    bool isLoading() const { return m_loading; }
    QCoro::Task<> load();

signals:
    // A load finished and the body shows its rows (or the empty page).
    void loaded();

protected:
    MasterListScreen(const Texts& texts, DataTableModel* model, QWidget* parent);

    // Reads the records into the model; an AppError leaves the list as it was.
    virtual QCoro::Task<> fetch() = 0;
    // The register buttons: a form for a new record.
    virtual void openNewForm() = 0;
    virtual void onAction(int row, int action) = 0;

    // Runs a form's write (see runDialogWrite) and reloads when it was stored.
    QCoro::Task<> store(QPointer<QDialog> dialog, QFuture<void> write);
    // Asks with "취소"/"삭제"; on "삭제" runs remove and reloads, or shows why it failed.
    QCoro::Task<> confirmAndRemove(QString title, QString question, std::function<QFuture<void>()> remove);

private:
    void showBody();

    DataTableModel* m_model;
    DataTable* m_table;
    QStackedWidget* m_stack;
    bool m_loading = true;
};
