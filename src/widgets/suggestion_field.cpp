/*
 * Gives a line edit a popup of rich suggestions supplied by a callback. Focus, a click or an edit
 * leads to showSuggestions, which asks the source for entries, loads them into the model, lets the
 * completer open the list and then sizes and places it with fitPopup. The delegate draws the rows,
 * and an activated row comes back through choose, which emits the entry. QCompleter serves only
 * for the popup and its key handling; matching is left to the source.
 */
#include "widgets/suggestion_field.h"

#include "widgets/theme.h"

#include <QAbstractProxyModel>
#include <QCompleter>
#include <QFocusEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int padX = 12;
constexpr int padY = 8;
constexpr int lineGap = 2;
constexpr int trailingGap = 12;

// The size is applied in pixels, so rows measure the same whatever the font's point size was.
// paint and sizeHint both take their fonts from here and have to use equal sizes, or the text
// would not fit its row.
QFont sized(QFont font, int pointSize, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pointSize);
    font.setWeight(weight);
    return font;
}
} // namespace

void SuggestionModel::setSuggestions(QList<Suggestion> suggestions)
{
    // The reset makes attached views and the completer's proxy drop indexes into the old list
    // before they read the new one.
    beginResetModel();
    m_suggestions = std::move(suggestions);
    endResetModel();
}

int SuggestionModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is an entry, and entries have no children.
    return parent.isValid() ? 0 : int(m_suggestions.size());
}

QVariant SuggestionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_suggestions.size())
        return {};
    const Suggestion& s = m_suggestions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // QCompleter reads EditRole by default, so it needs an answer as well as DisplayRole.
    case Qt::EditRole:
        return s.title;
    case SubtitleRole:
        return s.subtitle;
    case TrailingRole:
        return s.trailing;
    case DataRole:
        return s.data;
    default:
        return {};
    }
}

// Works from right to left: the trailing text is drawn in full first and what remains is the width
// to which title and subtitle are elided. In a row 320 wide starting at 0, the right limit is 319
// - 12 = 307; a trailing text of 60 moves it to 235, leaving 223 for the title.
void SuggestionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, Theme::color(Theme::Role::PrimaryTint));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, Theme::color(Theme::Role::Hover));

    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(SuggestionModel::SubtitleRole).toString();
    const QString trailing = index.data(SuggestionModel::TrailingRole).toString();
    const QFont titleFont = sized(option.font, 13);
    const QFont subtitleFont = sized(option.font, 11);
    const QFont trailingFont = sized(option.font, 12);

    int right = r.right() - padX;
    if (!trailing.isEmpty()) {
        const QFontMetrics fm(trailingFont);
        const int w = fm.horizontalAdvance(trailing);
        painter->setFont(trailingFont);
        painter->setPen(Theme::color(Theme::Role::Primary));
        painter->drawText(QRect(right - w, r.top(), w, r.height() - 1), Qt::AlignVCenter | Qt::AlignRight, trailing);
        right -= w + trailingGap;
    }
    // Clamped because a long trailing text can use up the whole row.
    const int textWidth = std::max(0, right - (r.left() + padX));
    const QFontMetrics titleMetrics(titleFont);
    int y = r.top() + padY;
    painter->setFont(titleFont);
    painter->setPen(Theme::color(Theme::Role::Text));
    painter->drawText(QRect(r.left() + padX, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, textWidth));
    if (!subtitle.isEmpty()) {
        y += titleMetrics.height() + lineGap;
        const QFontMetrics fm(subtitleFont);
        painter->setFont(subtitleFont);
        painter->setPen(Theme::color(Theme::Role::Secondary));
        painter->drawText(QRect(r.left() + padX, y, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(subtitle, Qt::ElideRight, textWidth));
    }
    // Divider under every entry but the last.
    if (index.row() + 1 < index.model()->rowCount(index.parent())) {
        painter->setPen(Theme::color(Theme::Role::Border));
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    painter->restore();
}

QSize SuggestionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Has to add up the same paddings as paint, plus 1 for the divider. With a title line of 16
    // and a subtitle line of 14, a row is 33 high without subtitle and 49 with it.
    int h = 2 * padY + 1 + QFontMetrics(sized(option.font, 13)).height();
    if (!index.data(SuggestionModel::SubtitleRole).toString().isEmpty())
        h += lineGap + QFontMetrics(sized(option.font, 11)).height();
    return {SuggestionField::popupMaxWidth, h};
}

SuggestionField::SuggestionField(QWidget* parent) : QLineEdit(parent)
{
    m_model = new SuggestionModel(this);
    m_completer = new QCompleter(m_model, this);
    // Unfiltered, because the source has already decided which entries match.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setWrapAround(false);

    m_popup = new QListView;
    m_popup->setObjectName(u"suggestionListView"_s);
    m_popup->setUniformItemSizes(false);
    m_popup->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    m_popup->setMouseTracking(true);
    // The completer forwards keys typed while the popup is open to the field, so typing stays with the field.
    // Not QLineEdit::setCompleter: that would write the entry's title into the field on its own.
    m_completer->setPopup(m_popup);
    m_completer->setWidget(this);
    // After setPopup, which installs a delegate of its own.
    m_popup->setItemDelegate(new SuggestionDelegate(m_popup));
    // Owned by the field, so it goes with it.
    m_popup->setParent(this, m_popup->windowFlags());

    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, &SuggestionField::choose);
    // textEdited fires only for the user's edits, so a receiver can call setText after a choice
    // without reopening the popup.
    connect(this, &QLineEdit::textEdited, this, &SuggestionField::showSuggestions);
}

void SuggestionField::setSource(Source source)
{
    // An open popup is refreshed at once; with an empty function it gets no entries and closes.
    m_source = std::move(source);
    if (isPopupVisible())
        showSuggestions();
}

QAbstractItemView* SuggestionField::popupView() const
{
    return m_popup;
}

bool SuggestionField::isPopupVisible() const
{
    return m_popup->isVisible();
}

void SuggestionField::showSuggestions()
{
    m_model->setSuggestions(m_source ? m_source(text()) : QList<Suggestion>{});
    if (m_model->rowCount() == 0 || !isVisible()) {
        hidePopup();
        return;
    }
    // An empty prefix leaves the completer nothing of its own to match.
    m_completer->setCompletionPrefix(QString());
    m_completer->complete(QRect(0, 0, popupMaxWidth, height()));
    // Nothing is highlighted until the user moves to an entry, so Enter keeps free text free.
    m_popup->selectionModel()->clear();
    m_popup->setCurrentIndex(QModelIndex());
    m_popup->scrollToTop();
    // Comes after complete, which sets a geometry of its own that this replaces.
    fitPopup();
}

void SuggestionField::hidePopup()
{
    m_popup->hide();
}

void SuggestionField::fitPopup()
{
    const int frame = 2 * m_popup->frameWidth();
    int h = frame;
    // Rows are measured one by one, since those with a subtitle are taller, and only until the
    // limit is reached. With a frame of 2 and rows of 49, three rows give 149, while five would
    // give 247 and are cut to 220 with scrolling.
    for (int row = 0; row < m_popup->model()->rowCount() && h < popupMaxHeight; ++row)
        h += m_popup->sizeHintForRow(row);
    h = std::min(h, popupMaxHeight);
    int w = popupMaxWidth;
    const QPoint below = mapToGlobal(QPoint(0, height()));
    QRect available = screen() ? screen()->availableGeometry() : QRect();
    if (available.isValid())
        w = std::min(w, available.width());
    QPoint pos = below;
    if (available.isValid()) {
        // Moves above the field only if the popup overflows below and fits above; otherwise it
        // stays below. On a screen from 0 to 1079, a field at y = 1000 and 30 high with a popup of
        // 220 would end at 1250, so the popup goes to 780.
        if (pos.y() + h > available.bottom() && mapToGlobal(QPoint(0, 0)).y() - h >= available.top())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - h);
        // Shifts the popup left to stay on screen: with edges 0 and 1919 and a width of 320, x is
        // at most 1600. The inner max keeps the upper bound from falling below the lower one,
        // which std::clamp does not allow.
        pos.setX(std::clamp(pos.x(), available.left(), std::max(available.left(), available.right() - w + 1)));
    }
    m_popup->setGeometry(QRect(pos, QSize(w, h)));
}

void SuggestionField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        if (m_source && !isPopupVisible())
            showSuggestions();
        break;
    default:
        // Window activation and the popup closing give focus back without a user asking for suggestions.
        break;
    }
}

void SuggestionField::mousePressEvent(QMouseEvent* event)
{
    const bool hadFocus = hasFocus();
    QLineEdit::mousePressEvent(event);
    // A click into the field that already has focus brings the suggestions back (focus-in covers the other case).
    if (hadFocus && event->button() == Qt::LeftButton && m_source && !isPopupVisible())
        showSuggestions();
}

void SuggestionField::choose(const QModelIndex& index)
{
    QModelIndex source = index;
    // The completer reports indexes of its own proxy model, whose rows need not be those of
    // m_model, so they are mapped back first.
    if (auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
        source = proxy->mapToSource(index);
    if (!source.isValid() || source.model() != m_model)
        return;
    // Copied before the signal, because a receiver may refresh the suggestions and replace the
    // list. The field's text is left untouched here.
    const Suggestion chosen = m_model->suggestions().value(source.row());
    hidePopup();
    emit suggestionChosen(chosen);
}
