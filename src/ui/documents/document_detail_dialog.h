#pragma once

#include "core/models.h"

#include <QDialog>

// A read-only view of one document with its items; closes by its close button or by clicking outside it.
class DocumentDetailDialog : public QDialog {
    Q_OBJECT
public:
    DocumentDetailDialog(const Document& document, const QList<DocumentItem>& items, QWidget* parent = nullptr);

    // The captions of the labelled values above the items, in order.
    QStringList fieldCaptions() const { return m_captions; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_captions;
};
