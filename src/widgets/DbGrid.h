#pragma once

#include "widgets/DataSetModel.h"

#include <QTableView>

class QAction;

// A grid bound to a DataSource: the selected row is the dataset's current
// row, both ways. Read-only unless told otherwise; rows are fetched as the
// user scrolls. Colours per cell through setCellStyleHook; the alternate
// tint of the search lists through setAlternateRowTint.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget *parent = nullptr);

    void setDataSource(sql::DataSource *source);
    sql::DataSource *dataSource() const { return m_model->dataSource(); }
    sql::Query *dataSet() const { return m_model->dataSet(); }
    DataSetModel *dataModel() const { return m_model; }

    void setColumns(const QList<GridColumn> &columns);
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_model->isReadOnly(); }
    void setTitlesVisible(bool on);
    void setCellStyleHook(CellStyleHook hook);
    // Odd rows (counted from 1) in black on red 237, green 244, blue 252, the selection included.
    void setAlternateRowTint(bool on);
    static CellStyleHook alternateRowTint();

    // The view's row, kept equal to the dataset's current row.
    int currentRow() const;

    // "Exportar..." (Ctrl+E): the list as shown to a spreadsheet. It makes the
    // grid's own pop-up menu; a window with a menu of its own adds it there.
    QAction *exportAction() const { return m_exportAction; }
    void exportList();
    // The file's suggested name; by default the window's title.
    void setExportName(const QString &name) { m_exportName = name; }
    // The grid Ctrl+E exports in a window: the one holding the focus, else the only one shown.
    static DbGrid *exportTarget(QWidget *window);

signals:
    // A double click or Enter on a row of a non-empty list.
    void rowActivated(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followDataSet(int row);
    void applyWidths();

    DataSetModel *m_model;
    QAction *m_exportAction;
    QString m_exportName;
    bool m_syncing = false;
};
