/*
 * Exposes SelectorState's rows to a Qt view as a flat two-column table that reads the state on
 * every call and keeps no copy. The dialog changes the rows in SelectorState first and then calls
 * rowsReplaced or regionTextChanged, so attached views ask again.
 */
#include "selector/ui/ImageListModel.h"

#include "selector/core/SelectorState.h"

ImageListModel::ImageListModel(const selector::SelectorState& state, QObject* parent)
    : QAbstractTableModel(parent), m_state(state)
{
}

int ImageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: an item below a valid index has no rows of its own, so a tree view draws
    // no expand arrows.
    return parent.isValid() ? 0 : static_cast<int>(m_state.rows().size());
}

int ImageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    // A stale index past the current row count gets an empty variant rather than reading past the
    // rows.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const selector::ImageRow& row = m_state.rows()[static_cast<std::size_t>(index.row())];
    // Column 0 is the image path; every other column gets the region text.
    return index.column() == 0 ? row.path : row.regionText;
}

QVariant ImageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Image File") : QStringLiteral("Region of Interest");
}

void ImageListModel::rowsReplaced()
{
    // Nothing happens between begin and end because the rows already changed inside SelectorState;
    // the reset only makes views drop their rows and ask again.
    beginResetModel();
    endResetModel();
}

void ImageListModel::regionTextChanged(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Only the region column is announced, because this call covers a change to the region text
    // alone.
    emit dataChanged(index(row, 1), index(row, 1), {Qt::DisplayRole});
}
