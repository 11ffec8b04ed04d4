#pragma once

// A data-bound grid over rows read on demand, for lists of any length: it holds no item
// per cell. Its model asks a source for a page of rows when the view needs them, keeps a
// few pages, and hands the view more rows as it scrolls down (as a lazily fetched query
// model does), so binding a list of millions of rows costs what binding a short one does.
//
// It is addressed the way FlexGrid is: cells by (row, column) counted from 0 with the fixed
// header row and column included, texts and back colours, the current row and column,
// click, double click and row-change signals, widths in twips. rows() counts every row of
// the source, also those the view has not been handed yet; making one of them current
// hands the view the rows up to it.

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QtGlobal>

#include <memory>

class BoundGridSource
{
public:
    struct Cell
    {
        QString text;
        QColor back; // invalid: the grid's own
    };
    using Row = QList<Cell>;

    virtual ~BoundGridSource();
    // Rows the source holds now; it may grow (a list still being counted), never shrink.
    virtual qint64 rows() const = 0;
    // Rows first .. first + count - 1, each with one cell per data column (the first data
    // column first). False when they cannot be read; the grid then shows them empty.
    virtual bool read(qint64 first, int count, QList<Row> *rows) const = 0;
    // Replaces the text of one data cell (column counted from 0). False by default: read only.
    virtual bool write(qint64 row, int column, const QString &text);
};

class BoundGridModel;

class BoundGrid : public QTableView
{
    Q_OBJECT
public:
    explicit BoundGrid(QWidget *parent = nullptr);
    ~BoundGrid() override;

    // 0 or 1 each: the header row (column names) and the header column.
    void setFixedRows(int n);
    int fixedRows() const { return m_fixedRows; }
    void setFixedCols(int n);
    int fixedCols() const { return m_fixedCols; }

    // Counts include the fixed row and column.
    int rows() const;
    int cols() const;
    void setCols(int n);

    // Binds the grid to a source (null: no rows); the current cell goes back to none.
    void bind(std::shared_ptr<BoundGridSource> source);
    std::shared_ptr<BoundGridSource> source() const;
    void clearRows() { bind(nullptr); }
    // Takes up rows the source has gained since.
    void sourceGrew();
    // Reads rows again (their texts changed in the source): every row, or one.
    void sourceChanged();
    void sourceChanged(int row);

    // Out of range: "" on reading, ignored on writing. Header texts are the grid's; data
    // cells are written to the source.
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);

    // Header cells take a colour of the grid's; data cells show the source's.
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor &color);

    // Current cell; row() is the header row (fixedRows() - 1) when none.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // Makes row current (as setRow) and scrolls it to the top of the view.
    void showRowAtTop(int row);

    // Widths in twips (15 twips per pixel).
    void setColWidthTwips(int col, int twips);
    int colWidthTwips(int col) const;

signals:
    void gridClick();
    void gridDblClick();
    void rowColChange();

private:
    QModelIndex indexOf(int row, int col);

    BoundGridModel *m_model;
    int m_fixedRows = 1;
    int m_fixedCols = 0;
    QString m_corner;
    QColor m_cornerBack;
};
