#pragma once

#include <QColor>
#include <QFrame>
#include <QScrollArea>

class DataTable;
class DataTableModel;
class QLabel;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

// White frame with rounded corners and a thin border; content goes into contentLayout().
class Card : public QFrame {
    Q_OBJECT
public:
    // padding: space between the border and the content (0 for a table that fills the card).
    explicit Card(QWidget* parent = nullptr, int padding = 16);

    QVBoxLayout* contentLayout() const { return m_layout; }
    void addWidget(QWidget* widget, int stretch = 0);
    // A list of the model's rows filling the rest of the card.
    DataTable* addTable(const QString& objectName, DataTableModel* model);
    void setPadding(int padding);

private:
    QVBoxLayout* m_layout;
};

// A card under its bold section title, added at the end of column inside parent.
Card* addSectionCard(QVBoxLayout* column, QWidget* parent, const QString& title);

// The body of a settings screen: a scrolling column of cards, each under its bold section title.
class CardColumn : public QScrollArea {
    Q_OBJECT
public:
    // The content widget is named objectName + "Content".
    CardColumn(const QString& objectName, QWidget* parent = nullptr);

    // A new card at the end of the column, its title first.
    Card* addSection(const QString& title);
    // Any other widget at the end of the column.
    void addWidget(QWidget* widget);
    // Closes the column; nothing is added after it.
    void finish();
    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// One figure on a card: the value in bold (16 point unless set) in its colour, the label under it in grey 11 point.
class SummaryCard : public Card {
    Q_OBJECT
public:
    SummaryCard(const QString& label, const QString& value, const QColor& valueColor, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    QColor valueColor() const { return m_valueColor; }
    int valuePointSize() const;
    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setValueColor(const QColor& color);
    void setValuePointSize(int pointSize);

    QLabel* valueLabel() const { return m_valueLabel; }
    QLabel* captionLabel() const { return m_captionLabel; }

private:
    QLabel* m_valueLabel;
    QLabel* m_captionLabel;
    QColor m_valueColor;
};

// A line of summary cards, 8 px apart, sharing the width equally.
class SummaryCardRow : public QWidget {
    Q_OBJECT
public:
    explicit SummaryCardRow(QWidget* parent = nullptr);

    SummaryCard* addCard(const QString& label, const QString& value, const QColor& valueColor, int valuePointSize = 16);
    const QList<SummaryCard*>& cards() const { return m_cards; }
    SummaryCard* card(int index) const { return m_cards.value(index); }
    void clear();
    // Cards per line at the current width: all of them, or fewer (wrapping) when each would be too narrow.
    int columns() const { return m_columns; }
    static constexpr int minimumCardWidth = 170;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QGridLayout* m_layout;
    QList<SummaryCard*> m_cards;
    int m_columns = 0;
};
