#pragma once

#include <QCoroTask>
#include <QWidget>

class BackupTableModel;
class DataTable;
class QFileDialog;
class QLabel;
class QPushButton;

// "백업/복원": the automatic and manual backups of the database, exporting a copy, and restoring a backup or a file
// from elsewhere in place of the database.
class BackupScreen : public QWidget {
    Q_OBJECT
public:
    explicit BackupScreen(QWidget* parent = nullptr);

    BackupTableModel* model() const { return m_model; }
    DataTable* table() const { return m_table; }
    bool isLoading() const { return m_loading; }
    // A backup, export or restore is under way; the buttons wait for it.
    bool isBusy() const { return m_busy; }

    QCoro::Task<> load();
    QCoro::Task<> backupNow();
    QCoro::Task<> exportTo(QString path);
    // Checks the file, asks with its date, then restores it; a refused file shows why and changes nothing.
    QCoro::Task<> restoreFrom(QString path);
    // The backup of the table's current row, or a notice when no backup is selected.
    void restoreSelected();
    QFileDialog* openExportDialog();
    QFileDialog* openImportDialog();

signals:
    void loaded();
    // The database file was replaced: every screen's data is stale.
    void databaseReplaced();

private:
    void setBusy(bool busy);

    BackupTableModel* m_model;
    DataTable* m_table;
    QLabel* m_folderLabel;
    QList<QPushButton*> m_buttons;
    bool m_loading = true;
    bool m_busy = false;
};
