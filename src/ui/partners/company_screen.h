#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

class DateBox;
class ImageUploadTile;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QBoxLayout;

// The images folder where chosen logo and seal images are copied (Paths::imagesDir: beside the executable in a build
// tree, under the data folder in an installed copy). Throws AppError when there is no documents folder.
QString imagesDir();
// Copies source into folder as targetName, replacing a file of that name; returns the new full path.
// Throws AppError with the reason when the folder cannot be made or the copy fails.
QString copyToImages(const QString& source, const QString& targetName, const QString& folder = imagesDir());

// "회사정보": the user's own company profile, with the logo and seal images that printed documents carry.
class CompanyScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompanyScreen(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSavedShown() const;
    QLineEdit* field(const QString& key) const { return m_fields.value(key); }
    DateBox* dateField(const QString& key) const { return m_dates.value(key); }
    ImageUploadTile* logoTile() const { return m_logo; }
    ImageUploadTile* sealTile() const { return m_seal; }
    // The profile "저장" would store: every text trimmed, the image paths as chosen.
    CompanyInfo buildInfo() const;

    QCoro::Task<> load();
    QCoro::Task<> save();
    // Opens the file chooser for the logo or the seal.
    void pickImage(bool logo);
    // Takes a chosen file: copies it into the images folder and shows it, or shows why it could not.
    void useImage(bool logo, const QString& chosenFile);

signals:
    void loaded();
    void savedChanged(bool shown);

private:
    QWidget* buildForm();
    QLineEdit* addField(QBoxLayout* row, const QString& key, const QString& label, const QString& hint = {},
                        bool required = false);
    bool validate();
    void setSavedShown(bool shown);

    bool m_loading = true;
    QStackedWidget* m_stack;
    QLabel* m_savedMark;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QBoxLayout*> m_fieldColumns; // caption and input, where a line under the input goes
    QHash<QString, QLabel*> m_errors;
    QHash<QString, DateBox*> m_dates;
    ImageUploadTile* m_logo;
    ImageUploadTile* m_seal;
};
