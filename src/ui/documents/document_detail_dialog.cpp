/*
 * Lays out one document as a frameless popup: a title line, wrapping caption and value pairs, a
 * scrolling item grid, the totals and, if there is one, the note. The constructor builds all of it
 * once from the document and items passed in and keeps neither, so later changes to them don't
 * show. Only the captions are stored, for fieldCaptions(). Placing the window waits for
 * showEvent().
 */
#include "ui/documents/document_detail_dialog.h"

#include "core/utils.h"
#include "widgets/dialog_parts.h"
#include "widgets/flow_layout.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("role", u"divider"_s);
    return line;
}

// A grey caption above its value.
QWidget* field(const QString& caption, const QString& value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 16, 0);
    column->setSpacing(2);
    auto* label = new QLabel(caption, box);
    label->setProperty("role", u"detailCaption"_s);
    auto* text = new QLabel(value, box);
    text->setProperty("role", u"detailValue"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    column->addWidget(text);
    return box;
}

// One grid cell. The Ignored width policy keeps a long text from widening its column, so the
// column stretches alone divide the width; text that doesn't fit is cut off.
QLabel* cell(const QString& text, const QString& role, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", role);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}
} // namespace

DocumentDetailDialog::DocumentDetailDialog(const Document& d, const QList<DocumentItem>& items, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"documentDetailDialog"_s);
    // A popup closes when the user clicks anywhere outside it, and by Esc.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(d.doc_type + u" 상세 — "_s + d.doc_no);
    setMaximumSize(700, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto* titleLine = new QHBoxLayout;
    auto* title = new QLabel(d.doc_type + u" 상세 — "_s + d.doc_no, this);
    title->setObjectName(u"detailTitleLabel"_s);
    title->setProperty("role", u"detailTitle"_s);
    auto* close = new QToolButton(this);
    close->setObjectName(u"closeButton"_s);
    close->setText(u"✕"_s);
    close->setToolTip(u"닫기"_s);
    close->setAccessibleName(u"닫기"_s);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleLine->addWidget(title, 1);
    titleLine->addWidget(close);
    layout->addLayout(titleLine);
    layout->addWidget(divider(this));

    auto* fields = new QWidget(this);
    auto* flow = new FlowLayout(fields, 10);
    // Date, customer and status are listed even when empty, the three customer details between
    // them only when filled. The order is therefore fixed while the count runs from 3 to 6, and
    // m_captions follows it.
    QList<std::pair<QString, QString>> values{{u"날짜"_s, d.doc_date}, {u"거래처"_s, d.customer_name}};
    for (const auto& [caption, value] :
         {std::pair{u"사업자번호"_s, d.customer_biz_no}, std::pair{u"연락처"_s, d.customer_contact},
          std::pair{u"주소"_s, d.customer_address}}) {
        if (!value.isEmpty())
            values.append({caption, value});
    }
    values.append({u"상태"_s, d.status});
    for (const auto& [caption, value] : values) {
        flow->addWidget(field(caption, value, fields));
        m_captions << caption;
    }
    layout->addWidget(fields);

    auto* itemsLabel = new QLabel(u"품목"_s, this);
    itemsLabel->setProperty("role", u"dialogSection"_s);
    layout->addWidget(itemsLabel);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"detailItemsScrollArea"_s);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* table = new QWidget(scroll);
    table->setObjectName(u"detailItemTable"_s);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QStringList headings{u"품목명"_s, u"수량"_s, u"단가"_s, u"공급가액"_s, u"세액"_s};
    // Stretch per column, read with the index of headings; headings, stretch and the texts of a
    // row need the same five columns in the same order. The sum is 10, so in a table 600 wide the
    // item name gets about 180 and the quantity about 60.
    const int stretch[] = {3, 1, 2, 2, 2};
    for (int c = 0; c < headings.size(); ++c) {
        grid->addWidget(cell(headings.at(c), u"detailHeading"_s, Qt::AlignHCenter, table), 0, c);
        grid->setColumnStretch(c, stretch[c]);
    }
    for (int r = 0; r < items.size(); ++r) {
        const DocumentItem& item = items.at(r);
        const QStringList texts{item.item_name, QString::number(item.quantity), fmtNum(item.unit_price),
                                fmtNum(item.supply_amount), fmtNum(item.tax_amount)};
        for (int c = 0; c < texts.size(); ++c) {
            auto* label = cell(texts.at(c), u"detailCell"_s, c == 0 ? Qt::AlignLeft : Qt::AlignRight, table);
            label->setObjectName(u"itemCell_%1_%2"_s.arg(r).arg(c));
            // Shows the whole text where the cell cuts it off.
            label->setToolTip(texts.at(c));
            // Grid row 0 holds the headings, so item r goes into row r + 1.
            grid->addWidget(label, r + 1, c);
        }
    }
    // An empty row below the last item takes the spare height and keeps the items together at the
    // top; with 3 items that is row 4.
    grid->setRowStretch(int(items.size()) + 1, 1);
    scroll->setWidget(table);
    layout->addWidget(scroll, 1);

    layout->addWidget(divider(this));
    auto* totals = new QLabel(this);
    totals->setObjectName(u"detailTotalsLabel"_s);
    totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals->setTextFormat(Qt::RichText);
    // These are the amounts stored in the document, not a sum over the rows above.
    totals->setText(u"<span style=\"font-size:13px\">공급가액: %1&nbsp;&nbsp;&nbsp;세액: %2&nbsp;&nbsp;&nbsp;</span>"
                    "<span style=\"font-size:16px; font-weight:bold\">합계: %3</span>"_s.arg(
                        fmtNum(d.supply_amount), fmtNum(d.tax_amount), fmtNum(d.total_amount)));
    layout->addWidget(totals);
    if (!d.note.isEmpty()) {
        auto* note = new QLabel(u"비고: "_s + d.note, this);
        note->setObjectName(u"detailNoteLabel"_s);
        note->setProperty("role", u"detailNote"_s);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    // 330 for the parts around the list and 34 for each item, up to the maximum height: 5 items
    // give 500, 8 would give 602 and are held at 600, where the list scrolls.
    resize(680, std::min(600, 330 + 34 * int(items.size())));
}

// The parent may be a widget deep inside a window, hence window(). Both positions are in screen
// coordinates: a host at (100, 100) of 1000 x 800 has its centre at (599, 499), a dialog of 680 x
// 600 has its own at (339, 299), so it moves to (260, 200). Without a parent the move is skipped.
void DocumentDetailDialog::showEvent(QShowEvent* event)
{
    // A popup has no window manager to place it: centre it over the window it belongs to.
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr)
        move(host->geometry().center() - rect().center());
    DialogParts::fitToScreen(this);
    QDialog::showEvent(event);
}
