#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

// One image slot: the label, a 120-pixel box with the image (or an upload prompt), the file name under it and a
// "… 선택" button. Clicking the box or the button asks for a file; only the small cross clears the slot.
class ImageUploadTile : public QWidget {
    Q_OBJECT
public:
    enum class Look { Empty, Image, Broken };

    ImageUploadTile(const QString& label, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    Look look() const { return m_look; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* clearButton() const { return m_clear; }
    QLabel* fileNameLabel() const { return m_fileName; }

signals:
    void pickRequested();
    void clearRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void placeDecorations();

    QString m_path;
    Look m_look = Look::Empty;
    QWidget* m_box;
    QLabel* m_image;
    QWidget* m_prompt;
    QPushButton* m_clear;
    QLabel* m_fileName;
    QPushButton* m_choose;
};
