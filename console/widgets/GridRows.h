#pragma once

// Row heights of the windows' grids. The windows were laid out for rows a text line high
// and a pixel or two more; a table view's own rows and headers are some 22 pixels, so a
// grid of the given height would show fewer rows than it holds.

class QFontMetrics;
class QTableView;

namespace widgets {

// A grid row in this font: the text line and a pixel above and below it.
int gridRowHeight(const QFontMetrics &metrics);

// Rows and header sections of the view gridRowHeight() of its font high, header labels
// drawn over the whole section height (the style's margin stays at the sides only). Call
// again when the view's font changes.
void compactRows(QTableView *view);

// Rows (header included) made as high as the view's height allows all of them to be
// shown, but no higher than gridRowHeight() and no lower than the text line. False when
// even text-line rows do not fit.
bool fitRowsToHeight(QTableView *view);

// Column widths in twips (15 to a pixel), columns counted with the grid's fixed (header)
// columns included: the header column's width is the vertical header's.
void setColumnWidthTwips(QTableView *view, int fixedCols, int col, int twips);
int columnWidthTwips(const QTableView *view, int fixedCols, int col);

} // namespace widgets
