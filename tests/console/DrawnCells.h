#pragma once

// What an item view draws in a cell, read from its pixels: the background (the commonest
// colour of the cell) and the ink (the colour that stands out most from it), and the
// contrast ratio of the two (1: nothing to read, 21: black on white).
//
//   const QImage image = view->viewport()->grab().toImage();
//   const DrawnCell c = drawnCell(view, image, view->model()->index(0, 1));
//   QVERIFY(c.contrast >= 4.5);

#include <QAbstractItemView>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QModelIndex>

#include <cmath>

inline double relativeLuminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct DrawnCell
{
    QColor back;
    QColor ink;
    double contrast = 1.0;
    bool inView = false; // false: the cell shows too little of itself to judge
};

// image: the view's viewport grabbed.
inline DrawnCell drawnCell(const QAbstractItemView *view, const QImage &image, const QModelIndex &index)
{
    DrawnCell out;
    // Inside the grid lines.
    const QRect cell = view->visualRect(index).intersected(view->viewport()->rect()).adjusted(1, 1, -1, -1);
    if (cell.width() < 4 || cell.height() < 4)
        return out;
    const qreal dpr = image.devicePixelRatio();
    QHash<QRgb, int> counts;
    for (int y = int(cell.top() * dpr); y <= int(cell.bottom() * dpr); ++y)
        for (int x = int(cell.left() * dpr); x <= int(cell.right() * dpr); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    QRgb ink = back;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrastRatio(it.key(), back) > contrastRatio(ink, back))
            ink = it.key();
    out.back = QColor(back);
    out.ink = QColor(ink);
    out.contrast = contrastRatio(ink, back);
    out.inView = true;
    return out;
}
