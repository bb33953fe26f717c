#pragma once

#include "services/backup_service.h"
#include "widgets/record_table_model.h"

// The backups of the "백업/복원" screen, newest first.
class BackupTableModel : public RecordTableModel<BackupInfo> {
    Q_OBJECT
public:
    enum Column { TakenAt, FileName, Size, Invoices, Documents, Actions, ColumnCount };
    enum Action { Restore };

    explicit BackupTableModel(QObject* parent = nullptr);

    void setBackups(QList<BackupInfo> backups) { setRecords(std::move(backups)); }
    const BackupInfo* backupAt(int row) const { return recordAt(row); }

    // "yyyy-MM-dd HH:mm:ss", as the list and the restore question show a backup's time.
    static QString timeText(const QDateTime& takenAt);
    // "850 bytes", "12.3 KB", "4.5 MB".
    static QString sizeText(qint64 bytes);

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
};
