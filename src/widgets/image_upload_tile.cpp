/*
 * Builds one image slot and keeps what it shows in step with m_path. The constructor makes all the
 * widgets once; setPath() stores the path, and render() reads the file, sets m_look and switches
 * between the prompt and the picture with its clear button. placeDecorations() does the part that
 * depends on widths, so it also runs on resizes. Clicks only emit pickRequested() or
 * clearRequested(): the path stays as it is until the owner calls setPath().
 */
#include "widgets/image_upload_tile.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ImageUploadTile::ImageUploadTile(const QString& label, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"imageUploadTile"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* caption = new QLabel(label, this);
    caption->setProperty("role", u"tileLabel"_s);
    layout->addWidget(caption);

    m_box = new QWidget(this);
    m_box->setObjectName(u"imageBox"_s);
    // A plain QWidget paints a style sheet background only with this attribute.
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setFixedHeight(120);
    m_box->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so eventFilter() picks up the box's mouse releases,
    // and its resizes too.
    m_box->installEventFilter(this);
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(6, 6, 6, 6);

    m_image = new QLabel(m_box);
    m_image->setObjectName(u"imagePreviewLabel"_s);
    m_image->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_image, 1);

    m_prompt = new QWidget(m_box);
    auto* promptLayout = new QVBoxLayout(m_prompt);
    promptLayout->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(m_prompt);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(28, 28));
    icon->setAlignment(Qt::AlignCenter);
    auto* promptText = new QLabel(u"클릭하여 이미지 선택"_s, m_prompt);
    promptText->setProperty("role", u"tilePrompt"_s);
    promptText->setAlignment(Qt::AlignCenter);
    auto* formats = new QLabel(u"PNG / JPG"_s, m_prompt);
    formats->setProperty("role", u"tileHint"_s);
    formats->setAlignment(Qt::AlignCenter);
    promptLayout->addWidget(icon);
    promptLayout->addWidget(promptText);
    promptLayout->addWidget(formats);
    boxLayout->addWidget(m_prompt, 1);

    // Left out of boxLayout on purpose: it floats over the image, and placeDecorations() positions
    // it by hand.
    m_clear = new QPushButton(u"✕"_s, m_box);
    m_clear->setObjectName(u"clearImageButton"_s);
    m_clear->setToolTip(u"이미지 지우기"_s);
    m_clear->setAccessibleName(u"이미지 지우기"_s);
    m_clear->setFixedSize(22, 22);
    m_clear->setCursor(Qt::PointingHandCursor);
    connect(m_clear, &QPushButton::clicked, this, &ImageUploadTile::clearRequested);
    layout->addWidget(m_box);

    m_fileName = new QLabel(this);
    m_fileName->setObjectName(u"imageFileNameLabel"_s);
    m_fileName->setProperty("role", u"tileFileName"_s);
    // Without an explicit minimum, the label's text would set one and a long file name would keep
    // the tile from getting narrower.
    m_fileName->setMinimumWidth(1);
    layout->addWidget(m_fileName);

    m_choose = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), label + u" 선택"_s, this);
    m_choose->setObjectName(u"chooseImageButton"_s);
    m_choose->setProperty("kind", u"outlined"_s);
    connect(m_choose, &QPushButton::clicked, this, &ImageUploadTile::pickRequested);
    layout->addWidget(m_choose);

    render();
}

void ImageUploadTile::setPath(const QString& path)
{
    m_path = path;
    render();
}

void ImageUploadTile::render()
{
    // Decoded once per path; a resize only re-elides the name.
    m_look = Look::Empty;
    QPixmap pixmap;
    // A path whose file does not exist leaves the look Empty, so the prompt shows; the file name
    // still appears, because its visibility depends on the path alone. A file that exists but
    // cannot be decoded gives Broken.
    if (!m_path.isEmpty() && QFileInfo::exists(m_path)) {
        QImageReader reader(m_path);
        const QImage image = reader.read();
        m_look = image.isNull() ? Look::Broken : Look::Image;
        // Scaled for the screen's pixels, so a logo stays sharp on a high-density screen.
        const qreal ratio = devicePixelRatioF();
        if (image.isNull()) {
            pixmap = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(QSize(40, 40), ratio);
        } else {
            // At a ratio of 2 the limit is 480 x 208 device pixels: a 1000 x 1000 image becomes
            // 208 x 208.
            pixmap = QPixmap::fromImage(
                image.scaled(QSize(240, 104) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            // Tells Qt that the pixels are already scaled, so those 208 pixels are drawn 104 wide
            // instead of twice that.
            pixmap.setDevicePixelRatio(ratio);
        }
    }
    m_image->setPixmap(pixmap);
    m_image->setVisible(m_look != Look::Empty);
    m_prompt->setVisible(m_look == Look::Empty);
    m_clear->setVisible(m_look != Look::Empty);
    m_box->setProperty("filled", m_look != Look::Empty);
    // Style sheet rules that test a property are not evaluated again when it changes; polishing
    // anew applies those for "filled".
    m_box->style()->unpolish(m_box);
    m_box->style()->polish(m_box);
    m_fileName->setVisible(!m_path.isEmpty());
    m_fileName->setToolTip(QFileInfo(m_path).fileName());
    placeDecorations();
}

void ImageUploadTile::placeDecorations()
{
    const QString name = QFileInfo(m_path).fileName();
    // Elided from the path each time, not from the label's text, so the full name comes back when
    // the tile grows.
    m_fileName->setText(m_fileName->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, width())));
    // Four pixels in from the top right corner: in a box 200 wide, the 22-pixel button sits at x =
    // 174.
    m_clear->move(m_box->width() - m_clear->width() - 4, 4);
    m_clear->raise();
}

void ImageUploadTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDecorations();
}

bool ImageUploadTile::eventFilter(QObject* watched, QEvent* event)
{
    // Labels do not accept mouse events, so a click on the picture or the prompt reaches the box
    // as well; the clear button handles its own clicks.
    if (watched == m_box && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit pickRequested();
        return true;
    }
    // The clear button's place depends on the box's width, which the layout may change apart from
    // the tile's own resize event.
    if (watched == m_box && event->type() == QEvent::Resize)
        placeDecorations();
    return QWidget::eventFilter(watched, event);
}
