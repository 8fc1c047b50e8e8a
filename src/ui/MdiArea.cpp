/*
 * Paints the child window area in the palette's base colour and, while no child window is open,
 * draws a faded hint in its centre telling how to open one.
 */
#include "ui/MdiArea.h"

#include <QEvent>
#include <QPainter>

TMdiArea::TMdiArea(QWidget* parent) : QMdiArea(parent) { setBackground(palette().base()); }

void TMdiArea::changeEvent(QEvent* event) {
    // A palette change (dark theme) takes the background with it.
    if (event->type() == QEvent::PaletteChange) setBackground(palette().base());
    QMdiArea::changeEvent(event);
}

void TMdiArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    // Any open child ends painting after the base pass, so the hint shows only on an empty area.
    if (!subWindowList().isEmpty()) return;
    QPainter painter(viewport());
    QColor text = palette().color(QPalette::Text);
    text.setAlphaF(0.55);
    painter.setPen(text);
    painter.drawText(viewport()->rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                     tr("Query results open here.\n\nDouble-click a table or view to see its rows,\n"
                        "or open a query window with Sql Query (Ctrl+N)."));
}
