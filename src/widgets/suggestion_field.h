#pragma once

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>

class QCompleter;
class QListView;

// One entry of the suggestion popup: title, an optional grey line under it, an optional blue text at the right.
struct Suggestion {
    QString title;
    QString subtitle;
    QString trailing;
    QVariant data;
};
Q_DECLARE_METATYPE(Suggestion)

class SuggestionModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, TrailingRole, DataRole };
    using QAbstractListModel::QAbstractListModel;

    void setSuggestions(QList<Suggestion> suggestions);
    const QList<Suggestion>& suggestions() const { return m_suggestions; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Suggestion> m_suggestions;
};

// Paints an entry: title 13 pt medium, subtitle grey 11 pt, trailing blue 12 pt at the right, 1-px divider.
class SuggestionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A line edit with a popup of suggestions under it. The source decides which entries match the text; the popup
// opens on focus and on every edit and never takes the typing away from the field. Choosing an entry (click or
// Enter) emits suggestionChosen; the receiver decides what the field then shows.
class SuggestionField : public QLineEdit {
    Q_OBJECT
public:
    using Source = std::function<QList<Suggestion>(const QString& text)>;
    static constexpr int popupMaxWidth = 320;
    static constexpr int popupMaxHeight = 220;

    explicit SuggestionField(QWidget* parent = nullptr);

    void setSource(Source source);
    bool hasSource() const { return bool(m_source); }

    QAbstractItemView* popupView() const;
    bool isPopupVisible() const;
    // The entries for the text as of the last refresh.
    QList<Suggestion> currentSuggestions() const { return m_model->suggestions(); }

public slots:
    // Asks the source for the current text and opens the popup, or hides it when nothing matches.
    void showSuggestions();
    void hidePopup();

signals:
    void suggestionChosen(const Suggestion& suggestion);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void choose(const QModelIndex& index);
    void fitPopup();

    Source m_source;
    SuggestionModel* m_model;
    QCompleter* m_completer;
    QListView* m_popup;
};
