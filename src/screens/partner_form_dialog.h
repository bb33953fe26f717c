#pragma once

#include "core/models.h"
#include "widgets/confirm_dialog.h"

#include <QCoroTask>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Registers a new partner or edits one; stores it on "저장" and closes only by its own buttons.
class PartnerFormDialog : public FormDialog {
    Q_OBJECT
public:
    // Without a partner the dialog registers a new one.
    explicit PartnerFormDialog(std::optional<Partner> editing = {}, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing.has_value(); }
    // The partner "저장" would store: every input trimmed, the edited partner's id kept.
    Partner buildPartner() const;
    // Shows "필수 입력" under every empty required input; true when there is none. Blanks alone pass.
    bool validate();

signals:
    // The partner was stored; the dialog has closed.
    void saved();

private:
    struct Field {
        QWidget* box = nullptr; // caption, input and error line
        QLineEdit* edit = nullptr;
        QLabel* error = nullptr; // only for required inputs
    };

    Field field(const QString& label, const QString& objectName, bool required = false, const QString& hint = {});
    QCoro::Task<> save();

    std::optional<Partner> m_editing;
    Field m_name, m_businessNo, m_repName, m_phone, m_address, m_email, m_fax;
    QPushButton* m_save = nullptr;
};
