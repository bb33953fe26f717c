#pragma once

#include "core/models.h"
#include "widgets/confirm_dialog.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Collects a new partner or the changes to one; closes only by its own buttons. Enter moves to the next input.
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
    // "저장" with valid input: the screen stores the partner and closes the dialog (see runDialogWrite).
    void submitted(const Partner& partner);

private:
    struct Field {
        QWidget* box = nullptr; // caption, input and error line
        QLineEdit* edit = nullptr;
        QLabel* error = nullptr; // only for required inputs
    };

    Field field(const QString& label, const QString& objectName, bool required = false, const QString& hint = {});
    void submit();

    std::optional<Partner> m_editing;
    Field m_name, m_businessNo, m_repName, m_phone, m_address, m_email, m_fax;
    QPushButton* m_save = nullptr;
};
