#include "widgets/theme.h"

#include <QApplication>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;

namespace Theme {
void apply(QApplication& app)
{
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(0xF8, 0xF9, 0xFA));
    palette.setColor(QPalette::Highlight, QColor(0x0D, 0x6E, 0xFD));
    palette.setColor(QPalette::Base, Qt::white);
    app.setPalette(palette);
    app.setStyleSheet(uR"(
QWidget#homeShell { background: #F8F9FA; }
QFrame#topBar, QFrame#sideBar { background: #1B263B; }
QLabel#brandLabel { color: white; font-weight: bold; font-size: 15px; }
QPushButton[topMenu="true"] { color: rgba(255,255,255,150); background: transparent; border: none;
    border-bottom: 2px solid transparent; padding: 0 14px; font-size: 14px; }
QPushButton[topMenu="true"][selected="true"] { color: white; font-weight: 600; border-bottom: 2px solid #6EA8FE; }
QPushButton#aiToggleButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,90);
    border-radius: 6px; padding: 4px 12px; }
QPushButton#aiToggleButton[open="true"] { background: #0D6EFD; border-color: #0D6EFD; }
QLabel[sideSection="true"] { color: rgba(255,255,255,110); font-size: 11px; padding: 14px 16px 4px 16px; }
QPushButton[navTile="true"] { color: rgba(255,255,255,160); background: transparent; border: none;
    text-align: left; padding: 8px 16px; font-size: 13px; border-radius: 6px; }
QPushButton[navTile="true"][selected="true"] { color: white; background: #2C3E5C; }
QFrame#aiPanelArea { background: white; border-left: 1px solid #DEE2E6; }

QFrame[band="header"] { background: white; border-bottom: 1px solid #E9ECEF; }
QLabel[role="title"] { font-size: 18px; font-weight: bold; color: #212529; }
QLabel[role="breadcrumb"] { font-size: 11px; color: #6C757D; }
QFrame[band="filter"] { background: white; border-bottom: 1px solid #E9ECEF; }
QFrame[card="true"] { background: white; border: 1px solid #E3E6EA; border-radius: 8px; }

QPushButton { padding: 6px 14px; border-radius: 6px; }
QPushButton[kind="filled"] { background: #0D6EFD; color: white; border: none; }
QPushButton[kind="filled"]:hover { background: #0B5ED7; }
QPushButton[kind="outlined"] { background: white; color: #0D6EFD; border: 1px solid #0D6EFD; }
QPushButton[kind="text"] { background: transparent; color: #0D6EFD; border: none; padding: 4px 8px; }
QPushButton[kind="danger"] { background: transparent; color: #DC3545; border: none; padding: 4px 8px; }
QPushButton[kind="segment"] { background: white; color: #0D6EFD; border: 1px solid #0D6EFD; border-radius: 0; padding: 5px 16px; }
QPushButton[kind="segment"]:checked { background: #E7F0FF; font-weight: 600; }

QTabBar::tab { padding: 8px 18px; color: #495057; background: transparent; border: none;
    border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: #0D6EFD; border-bottom: 2px solid #0D6EFD; font-weight: 600; }

QTableView { background: white; border: none; gridline-color: #F1F3F5; selection-background-color: #E7F0FF;
    selection-color: #212529; }
QHeaderView::section { background: #F8F9FA; color: #495057; border: none; border-bottom: 1px solid #DEE2E6;
    padding: 6px; font-weight: 600; }

QLineEdit { border: 1px solid #CED4DA; border-radius: 6px; padding: 4px 8px; background: white; }
QLineEdit:focus { border-color: #0D6EFD; }
QComboBox { min-height: 24px; }
QScrollArea#dialogScrollArea, QWidget#dialogContent { background: white; }
QLabel[role="fieldError"] { color: #DC3545; font-size: 11px; }
QLabel[role="fieldLabel"] { color: #495057; font-size: 12px; }

DateBox { background: white; border: 1px solid #DEE2E6; border-radius: 6px; }
DateBox:focus { border-color: #0D6EFD; }
QListView#suggestionListView { background: white; border: 1px solid #DEE2E6; border-radius: 6px; outline: none; }
QDialog { background: white; }

QLabel[role="sectionTitle"] { font-size: 14px; font-weight: bold; color: #212529; }
QLabel[role="warningNote"] { color: #E8590C; font-size: 12px; }
QLabel[role="greyNote"] { color: #6C757D; font-size: 12px; }
QLabel[role="savedMark"] { color: #198754; font-weight: 600; padding-right: 8px; }
QLabel[role="tileLabel"] { font-size: 12px; font-weight: 600; color: #495057; }
QLabel[role="tilePrompt"] { color: #6C757D; font-size: 12px; }
QLabel[role="tileHint"] { color: #ADB5BD; font-size: 11px; }
QLabel[role="tileFileName"] { color: #607D8B; font-size: 11px; }
QWidget#imageBox { background: #F1F3F5; border: 1px solid #CED4DA; border-radius: 8px; }
QWidget#imageBox[filled="true"] { border: 1px solid #0D6EFD; }
QPushButton#clearImageButton { background: white; color: #DC3545; border: 1px solid #DEE2E6; border-radius: 11px;
    padding: 0; font-weight: bold; }
QScrollArea#companyScrollArea, QWidget#companyFormContent { background: #F8F9FA; }
)"_s);
}
} // namespace Theme
