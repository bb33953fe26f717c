#pragma once

#include <QComboBox>
#include <functional>

class QAbstractItemView;
class QCompleter;
class QSortFilterProxyModel;

// A drop-down that can also be searched: the arrow opens every entry, and typing into the field opens a list of
// the entries that match the text (by a rule the owner gives), from which a click or Enter chooses. The field
// never keeps free text: leaving it empty chooses the first entry (the "none" choice); leaving it with exactly
// one match chooses that match; any other text goes back to the chosen entry.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    // Whether the entry at that index matches the typed text.
    using Matcher = std::function<bool(int index, const QString& text)>;

    explicit FilterComboBox(QWidget* parent = nullptr);

    void setMatcher(Matcher matcher);
    // The list of matches under the field; visible only while it offers entries.
    QAbstractItemView* matchesView() const;
    bool isMatchesViewVisible() const;
    // The indexes of the entries that match the current text, in order.
    QList<int> matchingIndexes() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void filter(const QString& text);
    void chooseFromMatches(const QModelIndex& index);
    void settle();

    Matcher m_matcher;
    QSortFilterProxyModel* m_matches;
    QCompleter* m_completer;
};
