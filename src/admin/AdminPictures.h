#pragma once

// The small pictures of the user windows and the grid delegate that draws
// them at the right of a cell.

#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

class DbGrid;

namespace admin {

// ImageList1 of the user list: 0 grey key (not administrator), 1 golden key.
QList<QPixmap> KeyPictures();
// ImageList1 of the user record: 0 red cross (refused), 1 green tick
// (allowed); six pictures, of which only these two are drawn.
QList<QPixmap> RightPictures();

// The picture a row gets: ADM "T" -> 1, "F" -> 0, anything else none (-1).
int KeyPictureIndex(const QString &adm);
// STATUS "S" -> 1, "N" -> 0, anything else none (-1).
int RightPictureIndex(const QString &status);

// After the grid has drawn a cell normally, and only on rows other than the
// current one, draws pictures[pictureOf(row)] at x = cell left + column width
// - 20, y = cell top.
class PictureCellDelegate : public QStyledItemDelegate
{
public:
    PictureCellDelegate(DbGrid *grid, QList<QPixmap> pictures, std::function<int(int row)> pictureOf);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The picture drawn on a row, as paint() decides it (-1 for none).
    int pictureDrawn(int row) const;

private:
    DbGrid *m_grid;
    QList<QPixmap> m_pictures;
    std::function<int(int)> m_pictureOf;
};

} // namespace admin
