#include "widgets/filter_combo_box.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTimer>

namespace {
class MatcherProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    FilterComboBox::Matcher matcher;
    QString text;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        if (sourceParent.isValid())
            return false;
        if (!matcher)
            return true;
        return matcher(sourceRow, text);
    }
};
} // namespace

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The built-in completer would write a prefix match into the field; matches are offered in a list instead.
    setCompleter(nullptr);

    auto* proxy = new MatcherProxy(this);
    proxy->setSourceModel(model());
    m_matches = proxy;
    m_completer = new QCompleter(m_matches, this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(lineEdit());
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            &FilterComboBox::chooseFromMatches);
    connect(lineEdit(), &QLineEdit::textEdited, this, &FilterComboBox::filter);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &FilterComboBox::settle);
    lineEdit()->installEventFilter(this);
    // Runs before the completer's own filter on its list.
    m_completer->popup()->installEventFilter(this);
}

void FilterComboBox::setMatcher(Matcher matcher)
{
    m_matcher = std::move(matcher);
    static_cast<MatcherProxy*>(m_matches)->matcher = m_matcher;
}

QAbstractItemView* FilterComboBox::matchesView() const
{
    return m_completer->popup();
}

bool FilterComboBox::isMatchesViewVisible() const
{
    return m_completer->popup()->isVisible();
}

QList<int> FilterComboBox::matchingIndexes() const
{
    QList<int> out;
    for (int row = 0; row < m_matches->rowCount(); ++row)
        out.append(m_matches->mapToSource(m_matches->index(row, 0)).row());
    return out;
}

void FilterComboBox::filter(const QString& text)
{
    auto* proxy = static_cast<MatcherProxy*>(m_matches);
    proxy->text = text;
    proxy->invalidate();
    if (m_matches->rowCount() == 0) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
    // Nothing is highlighted until the user moves to an entry, so Enter alone settles on the typed text.
    m_completer->popup()->setCurrentIndex(QModelIndex());
}

void FilterComboBox::chooseFromMatches(const QModelIndex& index)
{
    // The completer reports an index of its own model, which stands on the list of matches.
    QModelIndex source = index;
    while (source.isValid() && source.model() != model()) {
        auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model());
        source = proxy ? proxy->mapToSource(source) : QModelIndex();
    }
    if (!source.isValid())
        return;
    setCurrentIndex(source.row());
    lineEdit()->setText(itemText(source.row()));
    m_completer->popup()->hide();
}

void FilterComboBox::settle()
{
    if (isMatchesViewVisible())
        return;
    const QString text = lineEdit()->text();
    if (text == itemText(currentIndex()))
        return;
    if (text.isEmpty()) {
        setCurrentIndex(0);
    } else {
        filter(text);
        m_completer->popup()->hide();
        const QList<int> matches = matchingIndexes();
        if (matches.size() == 1)
            setCurrentIndex(matches.first());
    }
    lineEdit()->setText(itemText(currentIndex()));
}

bool FilterComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_completer->popup() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter with no entry highlighted settles on the typed text instead of only closing the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_completer->popup()->currentIndex().isValid()) {
            m_completer->popup()->hide();
            settle();
            return true;
        }
    }
    // Entering the field by any means selects its text, so typing replaces the chosen entry's name.
    if (watched == lineEdit() && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, lineEdit(), &QLineEdit::selectAll);
    return QComboBox::eventFilter(watched, event);
}

void FilterComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Leaving the field settles what was typed; a list opening over it is not leaving.
    if (event->reason() != Qt::PopupFocusReason)
        settle();
}
