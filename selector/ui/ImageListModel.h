#pragma once
// The image list's two columns, "Image File" and "Region of Interest", read straight from
// the selector's rows: tens of thousands of rows cost no widgets.
#include <QAbstractTableModel>

namespace selector {
class SelectorState;
}

class ImageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImageListModel(const selector::SelectorState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows changed as a whole (listing, loading, inserting, deleting).
    void rowsReplaced();
    // One row's region text changed (nothing for -1).
    void regionTextChanged(int row);

private:
    const selector::SelectorState& m_state;
};
