#pragma once

#include <QWidget>

// Stands in for a screen that is not available yet.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& title, const QString& breadcrumb, QWidget* parent = nullptr);
};
