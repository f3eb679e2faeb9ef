#pragma once
// Quorrel's main window: the marking pane, the project controls, the vector size settings
// and the image list. What it shows lives in SelectorState; this is the view and the
// handlers.
#include "selector/core/SelectorState.h"

#include <QDialog>
#include <QSet>

class CImagePane;
class ImageListModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeView;

class CQuorrelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQuorrelDlg(QWidget* parent = nullptr);
    ~CQuorrelDlg() override;

    selector::SelectorState& state() { return m_state; }

    // Image list and loading
    void OnFindRecordDirectory();
    void ListImageDirectory();
    void OnImageChanged();
    void OnNewProject();
    void OnBnClickedOk();
    // Project file
    void OnSaveProject();
    void OnOpenProject();
    void OnSelectProject(int index);
    void LoadProjectByName(const QString& name);
    // Positive list
    void OnOutputFile();
    // Marking
    void OnPaneReleased(QPoint position, selector::MarkButton button);
    void GetNextImage(const QSet<QString>& justInserted);
    void OnApply();
    void OnEnforceAspectRatio();
    void OnSpin();
    // Delete removes the selected row; other keys do what the list does.
    void OnListDelete();

    // The project name as the combo shows it.
    QString projectName() const;
    // The row selected in the list, or -1.
    int selectedRow() const;
    void selectRow(int row);

    void reject() override; // Esc and the close box

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The rows changed as a whole: the view follows and the pane repaints.
    void showRowsChanged();
    void showImageChanged();
    // Loads a row's image into the pane; the toast when it cannot be shown.
    bool loadRowImage(int row);

    selector::SelectorState m_state;
    CImagePane* m_pane = nullptr;
    QTreeView* m_list = nullptr;
    ImageListModel* m_model = nullptr;
    QComboBox* m_projects = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QCheckBox* m_aspectCheck = nullptr;
    QCheckBox* m_spinCheck = nullptr;

private:
    // Asks the unsaved-work question when the work is not saved; true to go on.
    bool mayDropWork();
    // New Project without the question.
    void clearWindow();
    void addProjectName(const QString& name);
    // Reads a project file into the window (cleared before).
    void readProject(const QString& path, const QString& name);
    // The left-button marking's steps after the commit; throws OpenCV's errors.
    void finishLeftMarking();
    // Where the previews may draw: from (650, 280) to the dialog's right edge, down to the
    // image list, so a large vector size never paints over the list or OK.
    QRect previewArea() const;
    // Spin's copies of the shown image; their paths.
    QSet<QString> makeRotatedCopies();

    QString m_loadedProjectName;
    // Files that held something but did not read as a project: saving over them asks first.
    QSet<QString> m_unreadableProjects;
};

// The program object: runs the dialog and stores nothing in the profile.
class CQuorrelApp {
public:
    int run(int argc, char** argv);
};
