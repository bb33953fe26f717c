/*
 * Builds framed cards and the containers that stack them or line them up. A card keeps its content
 * in a vertical layout; a summary card puts a figure and its caption there, and a row arranges
 * such cards in a grid that is checked again when a card is added or the row is resized. A
 * settings column collects its cards in a content widget, which becomes the scrolled widget only
 * in finish().
 */
#include "widgets/card.h"

#include "widgets/data_table.h"

#include "widgets/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Replaces the label's whole style sheet, so a later colour overrides the earlier one. Alpha is
// dropped: pure red gives "color: #ff0000;".
void setColor(QLabel* label, const QColor& color)
{
    // A widget rule beats the palette under the application stylesheet.
    label->setStyleSheet(u"color: %1;"_s.arg(color.name(QColor::HexRgb)));
}
} // namespace

Card::Card(QWidget* parent, int padding) : QFrame(parent)
{
    setProperty("role", u"card"_s);
    // Must exist before setPadding(), which writes its margins.
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    setPadding(padding);
}

void Card::addWidget(QWidget* widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
}

DataTable* Card::addTable(const QString& objectName, DataTableModel* model)
{
    auto* table = new DataTable(this);
    table->setObjectName(objectName);
    table->setModel(model);
    // Stretch 1 hands the table the height that widgets without stretch leave over.
    addWidget(table, 1);
    return table;
}

void Card::setPadding(int padding)
{
    // One pixel more than asked so that content never covers the border.
    m_layout->setContentsMargins(padding + 1, padding + 1, padding + 1, padding + 1);
}

SummaryCard::SummaryCard(const QString& label, const QString& value, const QColor& valueColor, QWidget* parent)
    : Card(parent, 16)
{
    setObjectName(u"summaryCard"_s);
    contentLayout()->setSpacing(4);
    m_valueLabel = new QLabel(value, this);
    m_valueLabel->setObjectName(u"valueLabel"_s);
    m_captionLabel = new QLabel(label, this);
    m_captionLabel->setObjectName(u"captionLabel"_s);
    QFont f = m_captionLabel->font();
    f.setPixelSize(11);
    m_captionLabel->setFont(f);
    setColor(m_captionLabel, Theme::color(Theme::Role::Secondary));
    // Both setters work on m_valueLabel, so they come after its creation.
    setValuePointSize(16);
    setValueColor(valueColor);
    addWidget(m_valueLabel);
    addWidget(m_captionLabel);
}

QString SummaryCard::label() const
{
    return m_captionLabel->text();
}

QString SummaryCard::value() const
{
    return m_valueLabel->text();
}

int SummaryCard::valuePointSize() const
{
    return m_valueLabel->font().pixelSize();
}

void SummaryCard::setLabel(const QString& label)
{
    m_captionLabel->setText(label);
}

void SummaryCard::setValue(const QString& value)
{
    m_valueLabel->setText(value);
}

void SummaryCard::setValueColor(const QColor& color)
{
    // Kept for valueColor(); the label itself holds the colour only as style sheet text.
    m_valueColor = color;
    setColor(m_valueLabel, color);
}

// The size is applied in pixels, and valuePointSize() reads it back in pixels.
void SummaryCard::setValuePointSize(int pointSize)
{
    QFont f = m_valueLabel->font();
    f.setPixelSize(pointSize);
    f.setBold(true);
    m_valueLabel->setFont(f);
}

SummaryCardRow::SummaryCardRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"summaryCardRow"_s);
    m_layout = new QGridLayout(this);
    // With no margins the cards get the full width(), as the calculation in place() assumes.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void SummaryCardRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// A narrow work area (the AI panel open at the window's minimum width) wraps the cards onto more lines rather
// than cutting their figures.
void SummaryCardRow::place()
{
    const int count = int(m_cards.size());
    // n cards need n - 1 gaps, so one spacing is added to the width before dividing. At 700 px:
    // 708 / 178 gives 3 per line. A very narrow row still gets 1.
    const int fit = std::max(1, (width() + m_layout->spacing()) / (minimumCardWidth + m_layout->spacing()));
    const int columns = std::max(1, std::min(count, fit));
    // Most resizes change nothing; the item count also catches cards not yet in the grid.
    if (columns == m_columns && m_layout->count() == count)
        return;
    m_columns = columns;
    for (SummaryCard* card : std::as_const(m_cards))
        m_layout->removeWidget(card);
    // A grid keeps its column count after widgets leave, so an old stretch would reserve width for
    // an empty column.
    for (int c = 0; c < m_layout->columnCount(); ++c)
        m_layout->setColumnStretch(c, 0);
    for (int i = 0; i < count; ++i)
        m_layout->addWidget(m_cards.at(i), i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        m_layout->setColumnStretch(c, 1);
}

SummaryCard* SummaryCardRow::addCard(const QString& label, const QString& value, const QColor& valueColor,
                                     int valuePointSize)
{
    auto* card = new SummaryCard(label, value, valueColor, this);
    card->setValuePointSize(valuePointSize);
    // Ignored width with equal stretch: the widths do not follow the lengths of the figures.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cards.append(card);
    m_columns = 0;
    place();
    return card;
}

void SummaryCardRow::clear()
{
    // Deleted at once, so pointers obtained from addCard() or card() are invalid afterwards.
    for (SummaryCard* card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    m_columns = 0;
}

CardColumn::CardColumn(const QString& objectName, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(objectName);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setProperty("role", u"settingsColumn"_s);
    m_content = new QWidget(this);
    m_content->setObjectName(objectName + u"Content"_s);
    m_content->setProperty("role", u"settingsColumnContent"_s);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(24, 16, 24, 24);
    m_column->setSpacing(16);
}

// The card becomes a child of parent, which should be the widget that column lays out.
Card* addSectionCard(QVBoxLayout* column, QWidget* parent, const QString& title)
{
    auto* card = new Card(parent);
    card->contentLayout()->setSpacing(12);
    auto* heading = new QLabel(title, card);
    heading->setProperty("role", u"sectionTitle"_s);
    card->addWidget(heading);
    column->addWidget(card);
    return card;
}

Card* CardColumn::addSection(const QString& title)
{
    return addSectionCard(m_column, m_content, title);
}

void CardColumn::addWidget(QWidget* widget)
{
    widget->setParent(m_content);
    m_column->addWidget(widget);
}

void CardColumn::finish()
{
    // Takes the spare height below the last card, so the cards stay together at the top.
    m_column->addStretch(1);
    setWidget(m_content);
}
