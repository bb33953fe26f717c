/*
 * Builds the title band of a screen and provides the small factories for themed buttons and tab
 * bars. The band is one row: accent bar, texts, a stretch, then m_buttons, to which addButton()
 * and addTrailingWidget() both append, so their order is the order of the calls. Apart from the
 * accent bar, the looks are not set here; widgets carry "role" and "kind" properties for the theme
 * to select on.
 */
#include "widgets/screen_header.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// The grey line under the title: when the buttons leave it less room than its text needs (a narrow window with the
// assistant open), it ends in "…" and shows the whole text as its tool tip, instead of being cut under the buttons.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A QLabel normally refuses to get narrower than its text; a minimum width of 0 lets the
    // layout squeeze it, while the height stays that of a line.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Only the drawing is shortened. text() keeps the whole path, so it reappears when there
        // is room and can serve as the tool tip.
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shownText(area.width()),
                              foregroundRole());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // An empty tool tip shows nothing, so one appears only while the text is cut.
        setToolTip(shownText(contentsRect().width()) == text() ? QString() : text());
    }

private:
    QString shownText(int width) const { return fontMetrics().elidedText(text(), Qt::ElideRight, width); }
};
} // namespace

QPushButton* makeButton(const QString& text, const QString& kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Set before the button is first shown, so the style finds it when it polishes the button.
    button->setProperty("kind", kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QTabBar* makeTabBar(const QStringList& labels, QWidget* parent)
{
    auto* tabs = new QTabBar(parent);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    for (const QString& label : labels)
        tabs->addTab(label);
    return tabs;
}

ScreenHeader::ScreenHeader(const QString& title, const QString& breadcrumb, QWidget* parent) : QFrame(parent)
{
    setProperty("role", u"screenHeader"_s);
    setObjectName(u"screenHeader"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 14, 24, 14);
    row->setSpacing(0);
    m_accent = new QFrame(this);
    m_accent->setFixedWidth(4);
    m_accent->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(Theme::css(Theme::Role::Primary)));
    m_accent->hide();
    row->addWidget(m_accent);
    // This gap remains when the bar is hidden: the texts start 20 pixels in without the bar and 24
    // with it.
    row->addSpacing(20);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"titleLabel"_s);
    titleLabel->setProperty("role", u"title"_s);
    auto* pathLabel = new ElidingLabel(breadcrumb, this);
    pathLabel->setObjectName(u"breadcrumbLabel"_s);
    pathLabel->setProperty("role", u"breadcrumb"_s);
    texts->addWidget(titleLabel);
    texts->addWidget(pathLabel);
    row->addLayout(texts);
    row->addStretch(1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    row->addLayout(m_buttons);
}

QPushButton* ScreenHeader::addButton(const QString& text, const QString& kind, const QString& objectName)
{
    // Puts a plus sign before the text; for a button without one, pass the result of makeButton()
    // to addTrailingWidget().
    auto* button = makeButton(u"+  "_s + text, kind, this);
    button->setObjectName(objectName);
    m_buttons->addWidget(button);
    return button;
}

void ScreenHeader::setAccentBar(bool on)
{
    m_accent->setVisible(on);
}

void ScreenHeader::addTrailingWidget(QWidget* widget)
{
    m_buttons->addWidget(widget);
}
