#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The item lines of an entry dialog under a heading band: 품목명 3 : 수량 1 : 단가 2 : 공급가액 2 : 세액 2, then a
// 40-pixel column for each line's remove button. The dialog makes a line's three inputs; the grid adds its amount
// labels and remove button, places and names them ("nameLineEdit0", "supplyLabel0", "removeRowButton0", ...) and
// removes a line only while two or more remain, so there is always one to write in.
class LineItemGrid : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QLineEdit* name = nullptr;
        QLineEdit* qty = nullptr;
        QLineEdit* price = nullptr;
        QLabel* supply = nullptr;
        QLabel* tax = nullptr;
        QToolButton* remove = nullptr;
    };

    explicit LineItemGrid(QWidget* parent = nullptr);

    // Whether a lone line hides its remove button (it does nothing then either way).
    void setRemoveHiddenWhenAlone(bool hidden);
    const Line& addLine(QLineEdit* name, QLineEdit* qty, QLineEdit* price);
    // False, and nothing changes, for the last remaining line or an index out of range.
    bool removeLine(int index);
    int count() const { return int(m_lines.size()); }
    const Line& line(int index) const { return m_lines.at(index); }
    const QList<Line>& lines() const { return m_lines; }
    // Puts every line's inputs and remove button in the Tab order after `before`.
    void chainTabOrder(QWidget* before);

signals:
    // A line's remove button was pressed; the dialog decides (usually removeLine and a recount).
    void removeClicked(int index);

private:
    void place();

    QGridLayout* m_grid;
    QList<Line> m_lines;
    bool m_hideLoneRemove = false;
};
