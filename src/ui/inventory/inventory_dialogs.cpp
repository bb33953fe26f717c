/*
 * Builds the entry dialogs for warehouses, items, stock movements and transfers between warehouses
 * from a shared set of field helpers. Each constructor lays out the inputs, sets their starting
 * values and connects the buttons. Confirming runs validate(), which shows or hides the error
 * lines; a form that passes is read into a record by the build method and sent out through
 * submitted. The dialogs store nothing themselves, that is left to the receiver of the signal. The
 * build methods do not check their input, so validate() has to come first.
 */
#include "ui/inventory/inventory_dialogs.h"

#include "core/utils.h"
#include "widgets/date_box.h"
#include "widgets/dialog_parts.h"
#include "widgets/digits_validator.h"
#include "widgets/snackbar.h"
#include "widgets/switch.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
QLineEdit* lineEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

// Digits only, with the numeric keyboard; the validator refuses what would not fit in 64 bits.
QLineEdit* digitsEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = lineEdit(objectName, parent);
    // The input is the validator's parent, so both are deleted together.
    edit->setValidator(new DigitsValidator(edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// The input with a unit written after it.
QWidget* withSuffix(QLineEdit* edit, const QString& suffix, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The input was created under another parent; from here on it belongs to the box and is shown,
    // hidden and deleted with it.
    edit->setParent(box);
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(suffix, box));
    return box;
}

QLabel* errorLabel(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("role", u"fieldError"_s);
    // Hidden from the start, so a fresh form shows no errors until validate() has run.
    label->hide();
    return label;
}

// Caption, input and the error line under it.
QWidget* checkedField(const QString& caption, QWidget* input, QLabel* error, QWidget* parent)
{
    auto* box = DialogParts::labelled(caption, input, parent);
    error->setParent(box);
    // Appended to the layout that labelled() gave the box, which places it below the input. The
    // space is taken up only while the error is visible.
    box->layout()->addWidget(error);
    return box;
}

QWidget* switchRow(Switch* sw, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 0);
    row->addWidget(DialogParts::fieldLabel(u"사용 여부"_s, box));
    row->addStretch(1);
    sw->setParent(box);
    row->addWidget(sw);
    return box;
}

DateBox* dialogDateBox(QWidget* parent)
{
    // Starts on today, so the date check passes unless the text is cleared.
    auto* box = new DateBox(today(), parent);
    box->setObjectName(u"dateBox"_s);
    box->setRange(QDate(2020, 1, 1), QDate(2099, 1, 1));
    return box;
}

// The warehouses or items by name, each carrying its id.
template <typename Record>
QComboBox* recordCombo(const QList<Record>& records, const QString& objectName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    // The id travels as item data, so build methods read it without a lookup by name. A record
    // without an id carries 0. QComboBox selects the first row by itself when it is added to an
    // empty box.
    for (const Record& r : records)
        combo->addItem(r.name, r.id.value_or(0));
    return combo;
}

// Gives the fallback when the text is not a whole number or does not fit in 64 bits. For example
// "12" reads as 12, while an empty box with fallback 0 reads as 0.
qint64 readNumber(const QLineEdit* edit, qint64 fallback)
{
    bool ok = false;
    const qint64 value = edit->text().toLongLong(&ok);
    return ok ? value : fallback;
}

bool quantityValid(const QLineEdit* edit)
{
    // The fallback 0 makes an empty box fail: "" reads as 0 and is refused, "0" is refused too,
    // and "1" is the smallest quantity that passes.
    return readNumber(edit, 0) >= 1;
}
} // namespace

// --- WarehouseFormDialog ---

WarehouseFormDialog::WarehouseFormDialog(std::optional<Warehouse> editing, QWidget* parent)
    : FormDialog(parent), m_editing(std::move(editing))
{
    setObjectName(u"warehouseFormDialog"_s);
    // Reads m_editing and not the parameter, which was moved from in the initialiser list. A value
    // there means an existing record is edited; without one a new record is entered.
    const QString title = m_editing ? u"창고 수정"_s : u"창고 등록"_s;
    setWindowTitle(title);
    setFixedWidth(460);
    auto* layout = DialogParts::layoutFor(this, 12);
    DialogParts::addTitle(layout, title, this);
    auto* form = DialogParts::scrollingForm(layout, this, 12);

    m_name = lineEdit(u"nameLineEdit"_s, this);
    m_nameError = errorLabel(u"창고명을 입력하세요"_s, u"nameErrorLabel"_s, this);
    m_location = lineEdit(u"locationLineEdit"_s, this);
    m_manager = lineEdit(u"managerLineEdit"_s, this);
    m_phone = lineEdit(u"phoneLineEdit"_s, this);
    m_note = lineEdit(u"noteLineEdit"_s, this);
    m_active = new Switch(this);
    m_active->setObjectName(u"activeSwitch"_s);
    // A new warehouse starts as active, an edited one keeps its stored flag.
    m_active->setChecked(m_editing ? m_editing->is_active : true);

    form->addWidget(checkedField(u"창고명 *"_s, m_name, m_nameError, this));
    form->addWidget(DialogParts::labelled(u"위치/주소"_s, m_location, this));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(DialogParts::labelled(u"담당자"_s, m_manager, this));
    pair->addWidget(DialogParts::labelled(u"연락처"_s, m_phone, this));
    form->addLayout(pair);
    form->addWidget(DialogParts::labelled(u"비고"_s, m_note, this));
    form->addWidget(switchRow(m_active, this));

    // For a new warehouse the text inputs simply stay empty.
    if (m_editing) {
        m_name->setText(m_editing->name);
        m_location->setText(m_editing->location);
        m_manager->setText(m_editing->manager);
        m_phone->setText(m_editing->phone);
        m_note->setText(m_editing->note);
    }

    const auto buttons = DialogParts::addButtons(layout, this, u"저장"_s, u"saveButton"_s);
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    // The record is built only after validate() passed, so the receiver never gets one with a
    // blank name. The handler itself does not close the dialog.
    connect(buttons.confirm, &QPushButton::clicked, this, [this] {
        if (validate())
            emit submitted(buildWarehouse());
    });
    // The list is built when it is asked for. It follows the layout from top to bottom and leaves
    // out the switch, which takes no text.
    setEnterOrder([this] { return QList<QWidget*>{m_name, m_location, m_manager, m_phone, m_note}; });
}

Warehouse WarehouseFormDialog::buildWarehouse() const
{
    Warehouse w;
    // The id is carried over on an edit and stays unset for a new record, which lets the receiver
    // tell the two apart. A field without an input here keeps its default value.
    if (m_editing)
        w.id = m_editing->id;
    w.name = m_name->text().trimmed();
    w.location = m_location->text().trimmed();
    w.manager = m_manager->text().trimmed();
    w.phone = m_phone->text().trimmed();
    w.note = m_note->text().trimmed();
    w.is_active = m_active->isChecked();
    return w;
}

bool WarehouseFormDialog::validate()
{
    // Trims just as buildWarehouse() does, so a name of blanks only is refused and not stored as
    // an empty one.
    const bool missing = m_name->text().trimmed().isEmpty();
    // Set in both directions, so the error disappears on the next attempt once a name is entered.
    m_nameError->setVisible(missing);
    return !missing;
}

// --- ItemFormDialog ---

ItemFormDialog::ItemFormDialog(std::optional<InventoryItem> editing, QWidget* parent)
    : FormDialog(parent), m_editing(std::move(editing))
{
    setObjectName(u"itemFormDialog"_s);
    const QString title = m_editing ? u"품목 수정"_s : u"품목 등록"_s;
    setWindowTitle(title);
    setFixedWidth(560);
    auto* layout = DialogParts::layoutFor(this, 12);
    DialogParts::addTitle(layout, title, this);

    // The form scrolls when the window is small.
    auto* formLayout = DialogParts::scrollingForm(layout, this, 0);
    // The widget inside the scroll area. The inputs are created under it, not under the dialog, so
    // that they scroll with the form.
    QWidget* form = formLayout->parentWidget();
    auto* grid = new QGridLayout;
    formLayout->addLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    m_code = lineEdit(u"codeLineEdit"_s, form);
    m_name = lineEdit(u"nameLineEdit"_s, form);
    m_nameError = errorLabel(u"품목명 필수"_s, u"nameErrorLabel"_s, form);
    m_category = lineEdit(u"categoryLineEdit"_s, form);
    m_unit = lineEdit(u"unitLineEdit"_s, form);
    m_cost = digitsEdit(u"costPriceLineEdit"_s, form);
    m_sell = digitsEdit(u"sellPriceLineEdit"_s, form);
    m_safety = digitsEdit(u"safetyStockLineEdit"_s, form);
    m_note = lineEdit(u"noteLineEdit"_s, form);
    m_active = new Switch(form);
    m_active->setObjectName(u"activeSwitch"_s);

    // The grid has six columns so that halves and thirds line up: two fields of 3 columns each in
    // the first two rows, three fields of 2 each in the price row, and one field of 6 below.
    grid->addWidget(DialogParts::labelled(u"품목코드"_s, m_code, form), 0, 0, 1, 3, Qt::AlignTop);
    // Aligned to the top, so the code field beside it stays level when the error line makes this
    // cell taller.
    grid->addWidget(checkedField(u"품목명 *"_s, m_name, m_nameError, form), 0, 3, 1, 3, Qt::AlignTop);
    grid->addWidget(DialogParts::labelled(u"분류"_s, m_category, form), 1, 0, 1, 3);
    grid->addWidget(DialogParts::labelled(u"단위"_s, m_unit, form), 1, 3, 1, 3);
    grid->addWidget(DialogParts::labelled(u"원가"_s, withSuffix(m_cost, u"원"_s, form), form), 2, 0, 1, 2);
    grid->addWidget(DialogParts::labelled(u"판매가"_s, withSuffix(m_sell, u"원"_s, form), form), 2, 2, 1, 2);
    grid->addWidget(DialogParts::labelled(u"안전재고"_s, m_safety, form), 2, 4, 1, 2);
    grid->addWidget(DialogParts::labelled(u"비고"_s, m_note, form), 3, 0, 1, 6);
    grid->addWidget(switchRow(m_active, form), 4, 0, 1, 6);
    // Equal stretch on the six columns keeps the halves and thirds the same width whatever the
    // inputs ask for.
    for (int c = 0; c < 6; ++c)
        grid->setColumnStretch(c, 1);

    if (m_editing) {
        m_code->setText(m_editing->code);
        m_name->setText(m_editing->name);
        m_category->setText(m_editing->category);
        m_unit->setText(m_editing->unit);
        // QString::number() writes plain digits without group separators. readNumber() needs that
        // form: "1000" converts back, whereas "1,000" would not and would give the fallback.
        m_cost->setText(QString::number(m_editing->cost_price));
        m_sell->setText(QString::number(m_editing->sell_price));
        m_safety->setText(QString::number(m_editing->safety_stock));
        m_note->setText(m_editing->note);
        m_active->setChecked(m_editing->is_active);
    } else {
        // Starting values for a new item, chosen so that entering a name is enough to pass
        // validate().
        m_unit->setText(u"개"_s);
        m_cost->setText(u"0"_s);
        m_sell->setText(u"0"_s);
        m_safety->setText(u"0"_s);
        m_active->setChecked(true);
    }

    const auto buttons = DialogParts::addButtons(layout, this, u"저장"_s, u"saveButton"_s);
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    connect(buttons.confirm, &QPushButton::clicked, this, [this] {
        if (validate())
            emit submitted(buildItem());
    });
    setEnterOrder(
        [this] { return QList<QWidget*>{m_code, m_name, m_category, m_unit, m_cost, m_sell, m_safety, m_note}; });
}

InventoryItem ItemFormDialog::buildItem() const
{
    InventoryItem item;
    // Same rule as for warehouses: an id is set only when an existing item is edited.
    if (m_editing)
        item.id = m_editing->id;
    item.code = m_code->text().trimmed();
    item.name = m_name->text().trimmed();
    item.category = m_category->text().trimmed();
    const QString unit = m_unit->text().trimmed();
    // A cleared or blank unit falls back to the one a new item starts with, so an item never
    // leaves here without a unit.
    item.unit = unit.isEmpty() ? u"개"_s : unit;
    // A cleared number box counts as 0 for both prices and the safety stock, so these need no
    // error line.
    item.cost_price = readNumber(m_cost, 0);
    item.sell_price = readNumber(m_sell, 0);
    item.safety_stock = readNumber(m_safety, 0);
    item.note = m_note->text().trimmed();
    item.is_active = m_active->isChecked();
    return item;
}

bool ItemFormDialog::validate()
{
    // The name is the one required input; the code and category may stay empty.
    const bool missing = m_name->text().trimmed().isEmpty();
    m_nameError->setVisible(missing);
    return !missing;
}

// --- MovementDialog ---

MovementDialog::MovementDialog(const MovementDialogTexts& texts, const QList<Warehouse>& warehouses,
                               const QList<InventoryItem>& items, QWidget* parent)
    : FormDialog(parent)
{
    setObjectName(u"movementDialog"_s);
    // The title, date caption, party caption and button colour come from the caller, so one dialog
    // serves different kinds of movement without knowing which it shows.
    setWindowTitle(texts.title);
    setFixedWidth(480);
    auto* layout = DialogParts::layoutFor(this, 12);
    DialogParts::addTitle(layout, texts.title, this);
    auto* form = DialogParts::scrollingForm(layout, this, 12);

    m_date = dialogDateBox(this);
    m_dateError = errorLabel(u"날짜 필수"_s, u"dateErrorLabel"_s, this);
    m_warehouse = recordCombo(warehouses, u"warehouseComboBox"_s, this);
    m_item = recordCombo(items, u"itemComboBox"_s, this);
    m_quantity = digitsEdit(u"quantityLineEdit"_s, this);
    // The smallest quantity validate() accepts, so an untouched form does not fail on it.
    m_quantity->setText(u"1"_s);
    m_quantityError = errorLabel(u"수량 > 0"_s, u"quantityErrorLabel"_s, this);
    m_unitPrice = digitsEdit(u"unitPriceLineEdit"_s, this);
    m_unitPrice->setText(u"0"_s);
    m_party = lineEdit(u"counterpartyLineEdit"_s, this);
    m_note = lineEdit(u"noteLineEdit"_s, this);

    form->addWidget(checkedField(texts.dateLabel, m_date, m_dateError, this));
    form->addWidget(DialogParts::labelled(u"창고 *"_s, m_warehouse, this));
    form->addWidget(DialogParts::labelled(u"품목 *"_s, m_item, this));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    // Quantity and price share the row equally and stick to the top, so the quantity error does
    // not shift the price field.
    pair->addWidget(checkedField(u"수량 *"_s, m_quantity, m_quantityError, this), 1, Qt::AlignTop);
    pair->addWidget(DialogParts::labelled(u"단가"_s, withSuffix(m_unitPrice, u"원"_s, this), this), 1, Qt::AlignTop);
    form->addLayout(pair);
    form->addWidget(DialogParts::labelled(texts.partyLabel, m_party, this));
    form->addWidget(DialogParts::labelled(u"비고"_s, m_note, this));

    // The confirm button repeats the dialog title, so it names the movement being booked.
    const auto buttons = DialogParts::addButtons(layout, this, texts.title, u"confirmButton"_s);
    if (texts.confirmRed)
        buttons.confirm->setStyleSheet(u"QPushButton { background: %1; }"_s.arg(Theme::css(Theme::Role::Danger)));
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    connect(buttons.confirm, &QPushButton::clicked, this, [this] {
        if (validate())
            emit submitted(buildMovement());
    });
    // Only the plain text inputs take part; the date and the two lists are not in the order.
    setEnterOrder([this] { return QList<QWidget*>{m_quantity, m_unitPrice, m_party, m_note}; });
}

StockMovement MovementDialog::buildMovement() const
{
    StockMovement m;
    m.date = m_date->text();
    // The ids come from the item data set in recordCombo(). A list without rows has no current
    // data, which converts to 0.
    m.warehouseId = m_warehouse->currentData().toLongLong();
    m.itemId = m_item->currentData().toLongLong();
    // After validate() the text is a number of at least 1, so the fallback applies only when this
    // is called without that check.
    m.quantity = readNumber(m_quantity, 1);
    m.unitPrice = readNumber(m_unitPrice, 0);
    m.counterparty = m_party->text().trimmed();
    m.note = m_note->text().trimmed();
    return m;
}

bool MovementDialog::validate()
{
    // Both checks are worked out before either is acted on, so one press shows every error and not
    // just the first.
    const bool noDate = m_date->text().isEmpty();
    const bool badQuantity = !quantityValid(m_quantity);
    m_dateError->setVisible(noDate);
    m_quantityError->setVisible(badQuantity);
    return !noDate && !badQuantity;
}

// --- TransferDialog ---

TransferDialog::TransferDialog(const QList<Warehouse>& warehouses, const QList<InventoryItem>& items, QWidget* parent)
    : FormDialog(parent)
{
    setObjectName(u"transferDialog"_s);
    setWindowTitle(u"창고간 이동 등록"_s);
    setFixedWidth(520);
    auto* layout = DialogParts::layoutFor(this, 12);
    DialogParts::addTitle(layout, u"창고간 이동 등록"_s, this);
    auto* form = DialogParts::scrollingForm(layout, this, 12);

    m_date = dialogDateBox(this);
    m_dateError = errorLabel(u"날짜 필수"_s, u"dateErrorLabel"_s, this);
    m_from = recordCombo(warehouses, u"fromWarehouseComboBox"_s, this);
    m_to = recordCombo(warehouses, u"toWarehouseComboBox"_s, this);
    // Both lists hold the same warehouses in the same order, so the second row is preselected here
    // to make the sides differ. With a single warehouse both stay on row 0, and submit() refuses
    // the transfer.
    m_to->setCurrentIndex(warehouses.size() > 1 ? 1 : 0);
    m_item = recordCombo(items, u"itemComboBox"_s, this);
    m_quantity = digitsEdit(u"quantityLineEdit"_s, this);
    m_quantity->setText(u"1"_s);
    m_quantityError = errorLabel(u"수량 > 0"_s, u"quantityErrorLabel"_s, this);
    m_note = lineEdit(u"noteLineEdit"_s, this);

    form->addWidget(checkedField(u"이동일 *"_s, m_date, m_dateError, this));
    auto* sides = new QHBoxLayout;
    sides->setSpacing(8);
    sides->addWidget(DialogParts::labelled(u"출발 창고 *"_s, m_from, this), 1);
    auto* arrow = new QLabel(u"→"_s, this);
    arrow->setStyleSheet(u"color: %1; font-size: 18px;"_s.arg(Theme::css(Theme::Role::Secondary)));
    // Aligned to the bottom so that the arrow sits beside the input boxes and not beside their
    // captions.
    sides->addWidget(arrow, 0, Qt::AlignBottom);
    sides->addWidget(DialogParts::labelled(u"도착 창고 *"_s, m_to, this), 1);
    form->addLayout(sides);
    form->addWidget(DialogParts::labelled(u"품목 *"_s, m_item, this));
    form->addWidget(checkedField(u"수량 *"_s, m_quantity, m_quantityError, this));
    form->addWidget(DialogParts::labelled(u"비고"_s, m_note, this));

    const auto buttons = DialogParts::addButtons(layout, this, u"이동 등록"_s, u"confirmButton"_s);
    buttons.confirm->setStyleSheet(u"QPushButton { background: %1; }"_s.arg(Theme::css(Theme::Role::Purple)));
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    // Goes through submit() and not straight to validate(), because the two warehouses have to be
    // compared as well.
    connect(buttons.confirm, &QPushButton::clicked, this, &TransferDialog::submit);
    setEnterOrder([this] { return QList<QWidget*>{m_quantity, m_note}; });
}

InventoryTransfer TransferDialog::buildTransfer() const
{
    InventoryTransfer t;
    t.transfer_date = m_date->text();
    // The two ids differ when the call comes from submit(), which compares them beforehand; this
    // method takes whatever is selected.
    t.from_warehouse_id = m_from->currentData().toLongLong();
    t.to_warehouse_id = m_to->currentData().toLongLong();
    t.item_id = m_item->currentData().toLongLong();
    t.quantity = readNumber(m_quantity, 1);
    t.note = m_note->text().trimmed();
    return t;
}

bool TransferDialog::validate()
{
    // Covers the date and the quantity only. A true result says nothing about the warehouses,
    // which submit() compares.
    const bool noDate = m_date->text().isEmpty();
    const bool badQuantity = !quantityValid(m_quantity);
    m_dateError->setVisible(noDate);
    m_quantityError->setVisible(badQuantity);
    return !noDate && !badQuantity;
}

void TransferDialog::submit()
{
    // Compares the ids, not the names, so two warehouses that share a name still count as
    // different. On a match it returns before validate(), leaving the error lines as they were,
    // and the dialog stays open for another choice.
    if (m_from->currentData() == m_to->currentData()) {
        Snackbar::showFailure(this, u"출발과 도착 창고가 같습니다."_s);
        return;
    }
    if (validate())
        emit submitted(buildTransfer());
}
