/*
 * Gives the windows their shared appearance: a font, a style sheet string, and two helpers that
 * each act on a single widget. growToFitText measures with whatever style and font are in force on
 * the widget when it is called.
 */
#include "platform/app/Look.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace quorvel::look {

QFont uiFont()
{
    QFont font;
    // The families are tried in this order, and the first one the machine has is used.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // 12 pixels is 9 points at 96 dots per inch; a pixel size keeps that height when the system's
    // DPI setting differs.
    font.setPixelSize(12);
    return font;
}

QString styleSheet()
{
    // Each focus rule adds 1px of border and takes 1px of padding, so a widget does not change
    // size when it gains focus: a button's 1px border and 2px padding become 2px and 1px.
    return QStringLiteral(R"(
QPushButton {
    border: 1px solid #7f9db9;
    border-radius: 3px;
    padding: 2px 8px;
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #f1f5fb, stop:1 #c3d3ea);
}
QPushButton:hover {
    border-color: #000080;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc, stop:1 #ffd091);
}
QPushButton:pressed {
    border-color: #000080;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fe914e, stop:1 #ffd38e);
}
QPushButton:default { border: 1px solid #002d96; }
QPushButton:disabled {
    color: #8d8d8d;
    border-color: #b5c4d6;
    background: #eef2f7;
}
QPushButton:focus {
    border: 2px solid #e08a00;
    padding: 1px 7px;
    outline: none;
}
QStatusBar {
    color: #000000;
    background: #cbdee2;
}
QStatusBar::item { border: none; }
QStackedWidget#cxPageControl1 {
    border: 1px solid #7f9db9;
    background: #f6f8fc;
}
QTreeView, QTableView {
    border: 1px solid #7f9db9;
    padding: 1px;
    selection-background-color: #ffd091;
    selection-color: #000000;
}
QTreeView::item:hover { background: #fff4cc; }
QTreeView:focus, QTableView:focus { border: 2px solid #e08a00; padding: 0px; }
QLineEdit {
    border: 1px solid #7f9db9;
    padding: 1px 2px;
    background: #ffffff;
}
QLineEdit:focus {
    border: 2px solid #e08a00;
    padding: 0px 1px;
}
QComboBox:focus { border: 2px solid #e08a00; padding: 0px 3px; }
QHeaderView::section {
    padding: 2px 4px;
    border: none;
    border-right: 1px solid #a5bcd8;
    border-bottom: 1px solid #a5bcd8;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f9fcfd, stop:1 #d3dbe9);
}
)");
}

void growToFitText(QWidget* widget)
{
    widget->ensurePolished(); // the style sheet's padding and the widget's own font count
    const QSize hint = widget->sizeHint();
    // Each side grows on its own: a 50x20 button with a 73x23 hint becomes 73x23, a 100x20 one
    // becomes 100x23; resize leaves the position alone.
    widget->resize(std::max(widget->width(), hint.width()), std::max(widget->height(), hint.height()));
}

void paintAsPanel(QWidget* widget)
{
    QPalette palette = widget->palette();
    // Only the Window role changes, so text and other colours still come from the inherited
    // palette.
    palette.setColor(QPalette::Window, panelColour());
    widget->setPalette(palette);
    // Without autofill the widget paints no background and its parent's shows through, whatever
    // its palette says.
    widget->setAutoFillBackground(true);
}

} // namespace quorvel::look
