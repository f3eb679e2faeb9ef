#pragma once
// Fallowin's window: pick a folder, select .vec files in the list, merge them.
#include "vectortools/fallowin/VectorMerge.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPixmap>
#include <vector>

class QLineEdit;
class QPushButton;

namespace fallowin {

// The list box 1034: owner-drawn rows of 56 pixels, each with its own selection button that
// scrolls with the row. Whole rows only, scrolled a row at a time, as a list box does.
class VectorFileList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    explicit VectorFileList(QWidget* parent);

    // Appends rows; their buttons start unselected.
    void appendRows(const std::vector<VectorFileRecord>& rows);
    const std::vector<VectorFileRecord>& rows() const { return m_rows; }
    // The selection button of row i, and the image it shows (134 unselected, 135 selected).
    QPushButton* selectButton(int row) const { return m_buttons.at(static_cast<std::size_t>(row)); }
    int selectionImageId(int row) const;
    int firstVisibleRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void toggle(int row);
    void layoutRows();

    std::vector<VectorFileRecord> m_rows;
    std::vector<QPushButton*> m_buttons;
    QObject* m_oneClick = nullptr; // makes a double click on a circle act once
    QPixmap m_selected;
    QPixmap m_unselected;
};

} // namespace fallowin

class CFallowinDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFallowinDlg(QWidget* parent = nullptr);

    // Shows the folder picker; on OK lists the folder's files below the rows already listed.
    void OnBrowseForDirectory();
    // Lists the .vec files of the folder field.
    void LoadVectors();
    // Merges the selected rows; closes the window when the file is in place.
    void OnMerge();

    const QString& folder() const { return m_folder; }
    fallowin::VectorFileList* list() const { return m_list; }

private:
    QString m_folder;
    QLineEdit* m_folderEdit = nullptr;
    fallowin::VectorFileList* m_list = nullptr;
};
