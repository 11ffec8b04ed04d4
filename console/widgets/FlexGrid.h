#pragma once

// A grid addressed the way the console's windows address theirs: cells by (row, column)
// counted from 0 with the fixed (header) row and column included, texts in and out,
// per-cell fore and back colours, one value of data per row, rows added from
// tab-separated text, Boolean columns shown as check boxes and read as "True"/"False",
// and saving to a text file. Rows are a text line high and a little more (GridRows.h), and
// a cell whose text is drawn cut shows the whole text as its tooltip (CutTextTips.h).
//
// A fixed row is the horizontal header and a fixed column the vertical header, so row 0
// (with one fixed row) is the header row and terminal rows start at 1.

#include <QColor>
#include <QTableWidget>
#include <QVariant>

class FlexGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum class DataType { Text, Boolean };

    explicit FlexGrid(QWidget *parent = nullptr);

    // 0 or 1 each.
    void setFixedRows(int n);
    int fixedRows() const { return m_fixedRows; }
    void setFixedCols(int n);
    int fixedCols() const { return m_fixedCols; }

    // Counts include the fixed row and column.
    int rows() const { return rowCount() + m_fixedRows; }
    void setRows(int n);
    int cols() const { return columnCount() + m_fixedCols; }
    void setCols(int n);

    // Out of range: "" on reading, ignored on writing.
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);

    // An unset colour reads as invalid QColor; setting an invalid colour unsets it (the
    // grid's own colour is drawn).
    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor &color);
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor &color);

    // Boolean columns show a check box; their cells read "True"/"False" and take "True",
    // "-1" or "1" (any case) as ticked, anything else as not ticked.
    void setColDataType(int col, DataType type);
    DataType colDataType(int col) const;

    // One value per (non-fixed) row; travels with the row when rows are removed.
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &value);

    // Appends (row < 0) or inserts a row whose cells from column 0 take the tab-separated
    // parts of text. Returns the new row's index.
    int addItem(const QString &tabSeparated, int row = -1);
    void removeItem(int row);
    // Cuts the grid back to its fixed rows.
    void clearRows() { setRows(m_fixedRows); }

    // Current cell; row() is 0 (or the first non-fixed index minus one) when none.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);

    // Cell under the mouse pointer, -1 when none.
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }

    // Widths in twips (15 twips per pixel).
    void setColWidthTwips(int col, int twips);
    int colWidthTwips(int col) const;

    // Rows made as high as the grid's height allows all of them (the header row included)
    // to be shown, at most a text line and two pixels (the default), at least a text line.
    // For a grid whose size is given for a fixed number of rows.
    void setRowsFitHeight(bool on);
    // The size that shows every row and column as they are now, without scroll bars.
    QSize cellsSize() const;

    // Whether the operator may edit cells (and tick Boolean cells) directly. Off by default.
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }

    // Every row (fixed ones included) as one line of cells joined by separator; a cell
    // holding the separator, a quote or a line break is quoted. UTF-8, CR LF line ends.
    bool saveGrid(const QString &path, QChar separator = QLatin1Char('\t'),
                  QString *errorText = nullptr) const;

    static bool readsTrue(const QString &text);

    // VB colour numbers (&HBBGGRR).
    static QColor vbColor(quint32 bgr);

signals:
    void gridClick();
    void gridDblClick();
    void gridMouseMove();
    void rowColChange();
    // Before an edit starts; set cancel to refuse it.
    void beforeEdit(int row, int col, bool &cancel);

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    QTableWidgetItem *itemAt(int row, int col, bool create);
    const QTableWidgetItem *itemAt(int row, int col) const;
    void applyBoolean(QTableWidgetItem *item, bool isBool, const QString &text);
    void refreshFlags(QTableWidgetItem *item, int col);
    QTableWidgetItem *rowDataItem(int row, bool create);

    int m_fixedRows = 1;
    int m_fixedCols = 0;
    bool m_editable = false;
    bool m_fitRows = false;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    QString m_corner;
    QColor m_cornerFore, m_cornerBack;
    QList<DataType> m_types; // per column, fixed column included
};

// The two status colours of the windows.
inline const QColor kColorRed = FlexGrid::vbColor(255);        // under way / failed
inline const QColor kColorBlue = FlexGrid::vbColor(0xFF0000);  // answered
