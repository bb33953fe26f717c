/*
 * Shows and stores the user's company profile. The inputs are registered by key in maps, and the
 * same keys link them to the profile's QVariantMap, so load(), buildInfo() and validate() loop
 * over the maps instead of naming the text and date fields. A progress page covers the form until
 * load() finishes, and save() does nothing before that. Logo and seal images are copied into an
 * images folder when chosen; their paths reach the database with the next save.
 */
#include "ui/partners/company_screen.h"

#include "core/errors.h"
#include "core/paths.h"
#include "db/db_helper.h"
#include "widgets/business_no_warning.h"
#include "widgets/card.h"
#include "widgets/date_box.h"
#include "widgets/image_upload_tile.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/settings_parts.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int savedMarkMs = 2000;

QLabel* note(const QString& text, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", role);
    label->setWordWrap(true);
    return label;
}
} // namespace

// May throw AppError; buildForm() catches it to show the reason where the folder would stand.
QString imagesDir()
{
    return Paths::imagesDir();
}

// Copies source into folder under targetName and returns the path of the copy, replacing an
// existing file of that name. Each failing step throws AppError with the path it concerns.
QString copyToImages(const QString& source, const QString& targetName, const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw AppError(u"폴더를 만들 수 없습니다: "_s + QDir::toNativeSeparators(folder));
    const QString target = QDir(folder).filePath(targetName);
    // The user may pick the stored image itself. Without this check the next step would delete
    // that file and leave nothing to copy.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return target;
    // QFile::copy() refuses to overwrite, so the old file has to go first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw AppError(u"기존 파일을 바꿀 수 없습니다: "_s + QDir::toNativeSeparators(target));
    // An object instead of the static copy(), because errorString() is needed if it fails.
    QFile file(source);
    if (!file.copy(target))
        throw AppError(file.errorString() + u": "_s + QDir::toNativeSeparators(target));
    return target;
}

CompanyScreen::CompanyScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"companyScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"회사정보"_s, u"사업자등록증 상의 회사 정보를 입력합니다."_s, this);
    m_savedMark = new QLabel(u"✔ 저장되었습니다"_s, header);
    m_savedMark->setObjectName(u"savedMarkLabel"_s);
    m_savedMark->setProperty("role", u"savedMark"_s);
    m_savedMark->hide();
    header->addTrailingWidget(m_savedMark);
    auto* saveButton = header->addButton(u"저장"_s, u"filled"_s, u"saveCompanyButton"_s);
    // It stores; it adds nothing, so it has the save mark and not the header's "+".
    saveButton->setText(u"저장"_s);
    saveButton->setIcon(lineIcon(Glyph::Save, Theme::Role::OnColor));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(header);

    // Page 0 is the progress bar and page 1 the form; load() switches by index, so the order of
    // the two addWidget() calls matters. buildForm() uses m_stack as a parent and must come after
    // it is created.
    m_stack = new QStackedWidget(this);
    auto* progress = new QProgressBar(m_stack);
    progress->setObjectName(u"loadingProgressBar"_s);
    // A minimum and maximum of 0 make the bar a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    auto* progressPage = new QWidget(m_stack);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    m_stack->addWidget(progressPage);
    m_stack->addWidget(buildForm());
    layout->addWidget(m_stack, 1);

    // Queued, so whoever made the screen can connect to loaded() first.
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

QWidget* CompanyScreen::buildForm()
{
    auto* scroll = new CardColumn(u"companyScrollArea"_s, m_stack);
    auto addCard = [scroll](const QString& title) { return scroll->addSection(title); };
    auto newRow = [](Card* card) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        card->contentLayout()->addLayout(row);
        return row;
    };

    Card* basics = addCard(u"사업자 기본 정보 (사업자등록증)"_s);
    QHBoxLayout* row = newRow(basics);
    addField(row, u"company_name"_s, u"상호 *"_s, {}, true);
    addField(row, u"rep_name"_s, u"대표자 *"_s, {}, true);
    addField(row, u"business_no"_s, u"사업자등록번호"_s, u"000-00-00000"_s);
    // Looks up the input and its column in the maps, so the business_no field must have been added
    // before.
    addBusinessNoWarning(m_fields.value(u"business_no"_s), m_fieldColumns.value(u"business_no"_s));
    row = newRow(basics);
    addField(row, u"biz_type"_s, u"업태"_s, u"예) 도소매"_s);
    addField(row, u"biz_item"_s, u"종목"_s, u"예) 컴퓨터 및 주변기기"_s);
    addField(row, u"phone"_s, u"전화"_s);
    addField(row, u"fax"_s, u"팩스"_s);
    row = newRow(basics);
    addField(row, u"email"_s, u"이메일"_s);
    // A warning or an error line under one field must not move the fields beside it.
    for (QBoxLayout* column : std::as_const(m_fieldColumns))
        column->addStretch(1);

    // Fields added from here on get no such stretch, since the loop above has already run; each
    // address has a row to itself.
    Card* addresses = addCard(u"주소"_s);
    addField(newRow(addresses), u"address"_s, u"사업장 주소 (세금계산서 공급자 주소)"_s, u"사업자등록증상 주소"_s);
    addField(newRow(addresses), u"current_address"_s, u"현주소 (거래명세표 공급자 주소)"_s,
             u"실제 사업장 주소 (위와 다른 경우)"_s);
    addresses->addWidget(note(u"상단 주소는 세금계산서 공급자 주소로, 현주소는 거래명세표 공급자 주소로 사용됩니다."_s,
                              u"warningNote"_s, addresses));

    Card* images = addCard(u"회사 로고 / 사용인감"_s);
    QString folder;
    try {
        folder = QDir::toNativeSeparators(imagesDir());
    } catch (const AppError& e) { // no documents folder: a chosen image then fails with the same reason
        folder = e.message();
    }
    auto* where = note(u"저장 위치: "_s + folder, u"greyNote"_s, images);
    where->setObjectName(u"imagesDirLabel"_s);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    images->addWidget(where);
    auto* tiles = newRow(images);
    tiles->setSpacing(16);
    m_logo = new ImageUploadTile(u"회사 로고"_s, images);
    m_logo->setObjectName(u"logoImageUploadTile"_s);
    m_seal = new ImageUploadTile(u"사용인감"_s, images);
    m_seal->setObjectName(u"sealImageUploadTile"_s);
    tiles->addWidget(m_logo, 1);
    tiles->addWidget(m_seal, 1);
    connect(m_logo, &ImageUploadTile::pickRequested, this, [this] { pickImage(true); });
    connect(m_seal, &ImageUploadTile::pickRequested, this, [this] { pickImage(false); });
    // Clearing empties the tile's path; the stored profile keeps the old one until save() runs.
    connect(m_logo, &ImageUploadTile::clearRequested, this, [this] { m_logo->setPath({}); });
    connect(m_seal, &ImageUploadTile::clearRequested, this, [this] { m_seal->setPath({}); });
    images->addWidget(
        note(u"지원 형식: PNG / JPG / JPEG · 견적서·거래명세표 출력 시 함께 인쇄됩니다."_s, u"greyNote"_s, images));

    Card* accounting = addCard(u"회계 설정"_s);
    row = newRow(accounting);
    // The first text of each pair is the profile key, used again for the object name and in
    // m_dates; the second is the caption.
    const QList<std::pair<QString, QString>> dates{{u"biz_start_date"_s, u"사업개시일"_s},
                                                   {u"fiscal_start"_s, u"회계 시작일"_s},
                                                   {u"fiscal_end"_s, u"회계 종료일"_s}};
    for (const auto& [key, label] : dates) {
        auto* box = new DateBox(accounting);
        box->setObjectName(key + u"DateBox"_s);
        box->setRange(QDate(2000, 1, 1), QDate(2050, 1, 1));
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        auto* caption = new QLabel(label, accounting);
        caption->setProperty("role", u"fieldLabel"_s);
        cell->addWidget(caption);
        cell->addWidget(box);
        row->addLayout(cell, 1);
        m_dates.insert(key, box);
    }

    scroll->finish();
    return scroll;
}

// Puts a caption and an input into one column of row and registers them under key, which has to
// match the profile map for load() and buildInfo() to work. The key "phone" yields the object name
// "phoneLineEdit". A required field also gets a hidden error label in m_errors, and that entry is
// what makes validate() check it.
QLineEdit* CompanyScreen::addField(QBoxLayout* row, const QString& key, const QString& label, const QString& hint,
                                   bool required)
{
    QWidget* parent = this;
    auto* cell = new QVBoxLayout;
    cell->setSpacing(4);
    auto* caption = new QLabel(label, parent);
    caption->setProperty("role", u"fieldLabel"_s);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(key + u"LineEdit"_s);
    edit->setPlaceholderText(hint);
    cell->addWidget(caption);
    cell->addWidget(edit);
    if (required) {
        auto* error = new QLabel(u"필수 입력"_s, parent);
        error->setProperty("role", u"fieldError"_s);
        error->hide();
        cell->addWidget(error);
        m_errors.insert(key, error);
        // textEdited fires on typing and not on setText(), so filling the form from code leaves
        // the label alone.
        connect(edit, &QLineEdit::textEdited, error, &QLabel::hide);
    }
    row->addLayout(cell, 1);
    m_fields.insert(key, edit);
    m_fieldColumns.insert(key, cell);
    return edit;
}

QCoro::Task<> CompanyScreen::load()
{
    QPointer<CompanyScreen> self(this);
    std::optional<CompanyInfo> info;
    QString failure;
    try {
        info = co_await DbHelper::getCompanyInfo();
    } catch (const AppError& e) {
        failure = e.displayText();
    }
    if (!self)
        co_return;
    if (info) {
        // A key the map lacks yields an empty string, so its input is blanked.
        const QVariantMap values = info->toMap();
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
            it.value()->setText(values.value(it.key()).toString());
        for (auto it = m_dates.cbegin(); it != m_dates.cend(); ++it)
            it.value()->setText(values.value(it.key()).toString());
        m_logo->setPath(info->logo_path);
        m_seal->setPath(info->seal_path);
    }
    m_loading = false;
    m_stack->setCurrentIndex(1);
    // A failed read leaves an empty form; saving it would overwrite the stored profile, so say so.
    if (!failure.isEmpty())
        Snackbar::showFailure(this, u"회사정보를 불러오지 못했습니다: "_s + failure);
    emit loaded();
}

CompanyInfo CompanyScreen::buildInfo() const
{
    QVariantMap values;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        values.insert(it.key(), it.value()->text().trimmed());
    for (auto it = m_dates.cbegin(); it != m_dates.cend(); ++it)
        values.insert(it.key(), it.value()->text().trimmed());
    values.insert(u"logo_path"_s, m_logo->path());
    values.insert(u"seal_path"_s, m_seal->path());
    return CompanyInfo::fromMap(values);
}

bool CompanyScreen::validate()
{
    bool ok = true;
    // Goes through all required fields without stopping at the first empty one, so each error
    // label is updated. With a company name but no representative, the second label shows, the
    // first hides and the result is false.
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it) {
        const bool empty = m_fields.value(it.key())->text().isEmpty();
        it.value()->setVisible(empty);
        ok = ok && !empty;
    }
    return ok;
}

QCoro::Task<> CompanyScreen::save()
{
    // Until load() is done the inputs do not hold the stored profile, and saving then would
    // replace it with blanks.
    if (m_loading || !validate())
        co_return;
    QPointer<CompanyScreen> self(this);
    try {
        // buildInfo() runs before the wait, so typing during the write does not reach this save.
        co_await DbHelper::saveCompanyInfo(buildInfo());
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"저장 실패: "_s + e.displayText());
        co_return;
    }
    if (!self)
        co_return;
    setSavedShown(true);
    // Each save hides the mark 2 seconds later, so a second save does not extend the first one's.
    QTimer::singleShot(savedMarkMs, this, [this] { setSavedShown(false); });
}

bool CompanyScreen::isSavedShown() const
{
    // isHidden() reflects the mark's own state; isVisible() would also be false while the screen
    // itself is not on display.
    return !m_savedMark->isHidden();
}

void CompanyScreen::setSavedShown(bool shown)
{
    m_savedMark->setVisible(shown);
    // Emitted on each call, even without a change: saves one second apart give true, true, false,
    // false at about 0, 1, 2 and 3 seconds.
    emit savedChanged(shown);
}

void CompanyScreen::pickImage(bool logo)
{
    // The dialog is opened without blocking, so the result arrives through fileSelected; it
    // deletes itself on closing, and cancelling leaves the tile as it is.
    auto* dialog = new QFileDialog(this, logo ? u"회사 로고 선택"_s : u"사용인감 선택"_s);
    dialog->setObjectName(u"imageFileDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(u"이미지 (*.png *.jpg *.jpeg *.gif *.bmp)"_s);
    connect(dialog, &QFileDialog::fileSelected, this, [this, logo](const QString& file) {
        if (!file.isEmpty())
            useImage(logo, file);
    });
    dialog->open();
}

void CompanyScreen::useImage(bool logo, const QString& chosenFile)
{
    const QString suffix = QFileInfo(chosenFile).suffix();
    // The base name is fixed and the extension kept as chosen: "Stamp.PNG" for the seal becomes
    // "seal.PNG", and a file without an extension becomes just "seal".
    const QString target = (logo ? u"logo"_s : u"seal"_s) + (suffix.isEmpty() ? QString() : u"."_s + suffix);
    try {
        // If copying throws, setPath() is skipped and the tile keeps its earlier path.
        const QString path = copyToImages(chosenFile, target);
        (logo ? m_logo : m_seal)->setPath(path);
    } catch (const AppError& e) {
        Snackbar::showFailure(this, u"이미지 저장 실패: "_s + e.displayText());
    }
}
