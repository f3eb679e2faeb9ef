/*
 * Builds the main window around one SelectorState that the image pane and the list model both
 * read. A project, or an image folder, fills the state's rows. A double-click loads a row's image
 * into the pane. Presses and moves go from the pane to the state, and a release comes back to
 * OnPaneReleased, which commits the marking, updates the row, draws edge previews, may write
 * rotated copies, and moves to the next row. Every action that would replace the rows or close the
 * window first passes through mayDropWork while the state is not saved.
 */
#include "selector/ui/CQuorrelDlg.h"

#include "platform/WaitCursor.h"
#include "platform/FolderOrder.h"
#include "foundation/Toast.h"
#include "platform/CNumbers.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Paths.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "selector/core/ImageListing.h"
#include "selector/core/OutputList.h"
#include "selector/core/ProjectFile.h"
#include "selector/core/Spin.h"
#include "selector/ui/CImagePane.h"
#include "selector/ui/ImageListModel.h"
#include "selector/ui/OutputFileCommand.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

namespace {

using platform::dluRect;
using platform::makeButton;
using platform::makeCheckBox;
using platform::makeEdit;
using platform::makeLabel;
using platform::placeControl;

// Caption for the question boxes, shorter than the window title.
const QString kCaption = QStringLiteral("Quorrel");

} // namespace

CQuorrelDlg::CQuorrelDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Quorrel");
    setWindowIcon(platform::programIcon("BQ", QColor(150, 40, 110)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(platform::dluSize(549, 410));

    // The pane holds a reference to m_state, so it must be gone before the state is; the
    // destructor sees to that.
    m_pane = placeControl(new CImagePane(m_state, this), 1009, dluRect(2, 2, 428, 298));

    makeLabel(this, "Project", dluRect(432, 6, 24, 8));
    m_projects = placeControl(new QComboBox(this), 1002, dluRect(432, 18, 84, 12));
    m_projects->setEditable(true);
    m_projects->setInsertPolicy(QComboBox::NoInsert);
    // A typed name stays as typed: no completion to a stored name (Save would then write over
    // that project), and leaving the edit loads nothing. Only a choice from the list loads.
    m_projects->setCompleter(nullptr);
    disconnect(m_projects->lineEdit(), &QLineEdit::editingFinished, m_projects, nullptr);
    // activated comes only from a user's choice, so the setCurrentIndex(-1) calls elsewhere never
    // load a project.
    connect(m_projects, &QComboBox::activated, this, &CQuorrelDlg::OnSelectProject);

    connect(makeButton(this, 1004, "...", dluRect(522, 18, 18, 12)), &QPushButton::clicked, this, &CQuorrelDlg::OnOpenProject);
    connect(makeButton(this, 1005, "New Project", dluRect(432, 33, 48, 14)), &QPushButton::clicked, this,
            &CQuorrelDlg::OnNewProject);
    connect(makeButton(this, 1007, "Save Project", dluRect(492, 33, 48, 14)), &QPushButton::clicked, this,
            &CQuorrelDlg::OnSaveProject);
    connect(makeButton(this, 1008, "Output File", dluRect(432, 49, 48, 14)), &QPushButton::clicked, this,
            &CQuorrelDlg::OnOutputFile);
    connect(makeButton(this, 1017, "Apply", dluRect(492, 49, 48, 14)), &QPushButton::clicked, this, &CQuorrelDlg::OnApply);

    makeLabel(this, "Image Directory", dluRect(432, 66, 52, 8));
    m_folderEdit = makeEdit(this, 1001, dluRect(432, 78, 84, 12));
    connect(makeButton(this, 1003, "...", dluRect(522, 78, 20, 12)), &QPushButton::clicked, this,
            &CQuorrelDlg::OnFindRecordDirectory);

    makeLabel(this, "Vector Width", dluRect(432, 96, 42, 8));
    makeLabel(this, "Vector Height", dluRect(486, 96, 44, 8));
    m_widthEdit = makeEdit(this, 1012, dluRect(432, 108, 40, 12));
    m_heightEdit = makeEdit(this, 1015, dluRect(486, 108, 40, 12));
    m_aspectCheck = makeCheckBox(this, 1016, "Enforce Aspect Ratio", dluRect(432, 132, 83, 10));
    m_spinCheck = makeCheckBox(this, 1018, "Spin", dluRect(432, 144, 29, 10));
    connect(m_aspectCheck, &QCheckBox::clicked, this, &CQuorrelDlg::OnEnforceAspectRatio);
    connect(m_spinCheck, &QCheckBox::clicked, this, &CQuorrelDlg::OnSpin);
    makeLabel(this, "Last Selection Edge Detect", dluRect(432, 162, 86, 8));
    makeLabel(this, "Vector Image", dluRect(432, 270, 44, 8));

    // The model reads m_state directly; every change to the rows must be followed by
    // showRowsChanged to keep the view in step.
    m_model = new ImageListModel(m_state, this);
    m_list = placeControl(new QTreeView(this), 1000, dluRect(6, 306, 534, 78));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setColumnWidth(0, 440);
    m_list->setColumnWidth(1, 340);
    // The selected row stays marked when the list loses the focus.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(palette);
    // The clicked index is not used: the image comes from the selected row.
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { OnImageChanged(); });
    // The filter turns the Delete key in the list into OnListDelete.
    m_list->installEventFilter(this);
    connect(m_pane, &CImagePane::released, this, &CQuorrelDlg::OnPaneReleased);

    QPushButton* ok = makeButton(this, 1, "OK", dluRect(492, 390, 50, 14), platform::ButtonRole::Default);
    connect(ok, &QPushButton::clicked, this, &CQuorrelDlg::OnBnClickedOk);

    // The stored projects, sorted without regard to case.
    QStringList names = selector::storedProjectNames(platform::productDataFolder());
    platform::sortInFolderOrder(names);
    m_projects->addItems(names);
    // At start no project is chosen and the edit is blank.
    m_projects->setCurrentIndex(-1);
    m_projects->setEditText(QString());
}

CQuorrelDlg::~CQuorrelDlg()
{
    // The views read the state, which is destroyed before QDialog deletes its children.
    delete m_list;
    delete m_model;
    delete m_pane;
}

QString CQuorrelDlg::projectName() const
{
    // Whatever is in the edit, typed or chosen, whether stored or not.
    return m_projects->currentText();
}

int CQuorrelDlg::selectedRow() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // With single selection there is at most one row; none gives -1.
    return selected.isEmpty() ? -1 : selected.front().row();
}

void CQuorrelDlg::selectRow(int row)
{
    // Out of range clears the selection instead, as for -1 at the end of the files or after the
    // last row is deleted.
    if (row < 0 || row >= m_model->rowCount()) {
        m_list->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

void CQuorrelDlg::showRowsChanged()
{
    // The pane is redrawn too, because a change of rows can unload the shown image.
    m_model->rowsReplaced();
    m_pane->update();
}

void CQuorrelDlg::showImageChanged()
{
    m_pane->update();
}

bool CQuorrelDlg::mayDropWork()
{
    if (m_state.saved)
        return true;
    // Any answer but Yes keeps the work and stops the action.
    return platform::askMessageBox(this, QMessageBox::Question, kCaption, "Project is not saved.  Continue anyway?",
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---- image list and loading

void CQuorrelDlg::OnFindRecordDirectory()
{
    const QString folder = platform::askExistingFolder(this, "Image Directory", m_state.imageFolder());
    // A cancelled prompt changes nothing and does not ask about the work.
    if (folder.isEmpty())
        return;
    // The new listing replaces every row and its marks.
    if (!mayDropWork())
        return;
    m_state.setImageFolder(folder);
    m_folderEdit->setText(folder);
    ListImageDirectory();
}

void CQuorrelDlg::ListImageDirectory()
{
    m_state.listImageDirectory(m_state.imageFolder());
    showRowsChanged();
}

bool CQuorrelDlg::loadRowImage(int row)
{
    // row must be a valid index; callers pass a selected row or one found by nextRowAfter.
    const QString path = m_state.rows()[static_cast<std::size_t>(row)].path;
    const bool loaded = m_state.loadImage(path);
    showImageChanged();
    // A failed load has already unloaded the image, so the pane shows white under the toast.
    if (!loaded)
        Toast::Show("No can do! Cannot read " + path, 2, this);
    return loaded;
}

void CQuorrelDlg::OnImageChanged()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    loadRowImage(row);
}

void CQuorrelDlg::clearWindow()
{
    // The vector sizes and both check boxes keep their values; only the project, folder, rows and
    // loaded name are reset.
    m_projects->setCurrentIndex(-1);
    m_projects->setEditText(QString());
    m_folderEdit->clear();
    m_state.setImageFolder(QString());
    m_state.setRows({});
    m_loadedProjectName.clear();
    showRowsChanged();
    m_projects->setFocus();
}

void CQuorrelDlg::OnNewProject()
{
    if (!mayDropWork())
        return;
    clearWindow();
}

void CQuorrelDlg::OnBnClickedOk()
{
    // OK, Cancel and the close box all ask the same question.
    if (mayDropWork())
        accept();
}

void CQuorrelDlg::reject()
{
    if (mayDropWork())
        QDialog::reject();
}

void CQuorrelDlg::closeEvent(QCloseEvent* event)
{
    // The close box goes through reject(), which asks.
    event->ignore();
    reject();
}

// ---- project file

void CQuorrelDlg::addProjectName(const QString& name)
{
    // Any item that starts with name counts as already listed, and nothing is inserted.
    if (m_projects->findText(name, Qt::MatchStartsWith) >= 0)
        return;
    int at = 0;
    // The new name goes before the first item it sorts ahead of, in the same order the constructor
    // uses; "b" into a, c stops at 1.
    while (at < m_projects->count() && !platform::folderOrderLess(name, m_projects->itemText(at)))
        ++at;
    // Inserting may change the current item and with it the edit text, so the text shown before is
    // put back.
    const QString text = m_projects->currentText();
    m_projects->insertItem(at, name);
    m_projects->setEditText(text);
}

void CQuorrelDlg::OnSaveProject()
{
    // Each refusal returns with saved unchanged; only a successful write sets it.
    const QString name = projectName();
    if (name.isEmpty()) {
        Toast::Show("No can do! Needs a project name.", 4, this);
        return;
    }
    if (const auto refused = selector::projectNameRefusal(name)) {
        Toast::Show(*refused, 4, this);
        return;
    }
    const QString folder = m_folderEdit->text();
    if (folder.isEmpty()) {
        Toast::Show("No can do! Needs a image directory", 4, this);
        return;
    }
    selector::ProjectHeader header;
    // The header takes the sizes as typed, not the applied ones; readProject later passes them
    // through usableVectorSide.
    header.vectorWidth = platform::toIntLikeC(m_widthEdit->text());
    header.vectorHeight = platform::toIntLikeC(m_heightEdit->text());
    header.enforceAspect = m_aspectCheck->isChecked();
    header.imageFolder = folder;
    if (const auto refused = selector::projectTooLongRefusal(header, m_state.rows())) {
        Toast::Show(*refused, 4, this);
        return;
    }
    const QString path = selector::projectPath(name);
    // A project that failed to read is overwritten only after a Yes; resolved paths let different
    // spellings of one file match.
    if (m_unreadableProjects.contains(platform::resolvedPath(path))) {
        const auto answer = platform::askMessageBox(this, QMessageBox::Question, kCaption,
                                                    name + " could not be read.  Overwrite it anyway?",
                                                    QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    if (!selector::saveProject(path, header, m_state.rows())) {
        Toast::Show("No can do! Cannot write " + path, 4, this);
        return;
    }
    m_unreadableProjects.remove(platform::resolvedPath(path));
    addProjectName(name);
    m_loadedProjectName = name;
    m_state.saved = true;
    Toast::Show(name + " saved!", 4, this);
}

void CQuorrelDlg::readProject(const QString& path, const QString& name)
{
    // An unreadable project still fills the window from what loadProject returned, and its path is
    // remembered so a later save asks first.
    const selector::LoadedProject project = selector::loadProject(path);
    if (project.state == selector::LoadedProject::State::Unreadable) {
        m_unreadableProjects.insert(platform::resolvedPath(path));
        Toast::Show("Could not read project " + name + "!", 4, this);
    }
    const selector::ProjectHeader& header = project.header;
    m_folderEdit->setText(header.imageFolder);
    m_state.setImageFolder(header.imageFolder);
    m_state.vectorWidth = selector::usableVectorSide(header.vectorWidth);
    m_state.vectorHeight = selector::usableVectorSide(header.vectorHeight);
    m_widthEdit->setText(QString::number(m_state.vectorWidth));
    m_heightEdit->setText(QString::number(m_state.vectorHeight));
    // Kept in step with the two sides, as in OnApply.
    m_state.aspectRatio = static_cast<double>(m_state.vectorWidth) / m_state.vectorHeight;
    m_aspectCheck->setChecked(header.enforceAspect);
    m_state.aspectFlag = header.enforceAspect;
    m_state.setRows(project.rows);
    showRowsChanged();
    // OnSelectProject puts this name back when the user keeps the current work.
    m_loadedProjectName = name;
}

void CQuorrelDlg::OnOpenProject()
{
    if (!mayDropWork())
        return;
    const QString path = platform::askOpenFileName(this, "Select a project", platform::productDataFolder(),
                                                   "Projects (*.proj)");
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    // Only the last extension is dropped: "a.b.proj" gives "a.b", and a name without a dot stays
    // whole.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString name = dot < 0 ? fileName : fileName.left(dot);
    // The window is cleared first, so nothing of the old project stays behind, and the opened name
    // then joins the list.
    clearWindow();
    readProject(path, name);
    addProjectName(name);
    m_projects->setEditText(name);
}

void CQuorrelDlg::OnSelectProject(int index)
{
    if (index < 0)
        return;
    if (!mayDropWork()) {
        // The loaded project's name comes back, so that Save does not write this work
        // under the name just selected.
        m_projects->setCurrentIndex(-1);
        m_projects->setEditText(m_loadedProjectName);
        return;
    }
    const QString name = m_projects->itemText(index);
    clearWindow();
    LoadProjectByName(name);
}

void CQuorrelDlg::LoadProjectByName(const QString& name)
{
    // The file path comes from the item's text; the name shown in the edit comes from
    // projectDisplayName.
    const QString display = selector::projectDisplayName(name);
    readProject(selector::projectPath(name), display);
    m_projects->setEditText(display);
}

// ---- positive list

void CQuorrelDlg::OnOutputFile()
{
    selector::OnOutputFile(this, projectName(), m_state.rows());
}

// ---- marking

void CQuorrelDlg::OnPaneReleased(QPoint position, selector::MarkButton button)
{
    // Anything OpenCV throws puts everything back as it was before the release.
    const selector::SelectorState before = m_state;
    try {
        // Anything short of a commit changes only what the pane draws.
        if (m_state.releaseAt(position, button) != selector::SelectorState::Release::Committed) {
            m_pane->update();
            return;
        }
        if (button == selector::MarkButton::Left) {
            // Only the marked row's text changed: the list redraws that row and keeps its place.
            m_model->regionTextChanged(m_state.rowOf(m_state.currentPath()));
            finishLeftMarking();
        } else {
            // A right-button marking redraws the previews for its rectangle but stays on this
            // image and leaves the list alone.
            m_state.resetWorkingImage();
            m_state.EdgePreview(m_state.committedRect());
        }
    } catch (const cv::Exception&) {
        m_state = before;
        // Rows may have changed before the throw, for instance through rotated copies, so the
        // whole list is rebuilt.
        showRowsChanged();
        Toast::Show("No can do! Image operation failed.", 2, this);
    }
    // The shown image's row; with none shown (a next image that did not read) the row the
    // selector moved to stays selected.
    const int row = m_state.imageLoaded() ? m_state.rowOf(m_state.currentPath()) : selectedRow();
    selectRow(row);
    m_pane->update();
    // Repainting the dialog redraws the preview area.
    update();
}

void CQuorrelDlg::finishLeftMarking()
{
    m_state.resetWorkingImage();
    m_state.EdgePreview(m_state.committedRect());
    // The toast that may end this marking ("End of files!", an unreadable next image) holds
    // the window until it closes: the operator sees this marking's previews under it.
    repaint(previewArea());
    QSet<QString> copies;
    // Copies are written only with Spin checked, under a wait cursor while they are made.
    if (m_state.spinFlag) {
        platform::WaitCursor wait;
        copies = makeRotatedCopies();
    }
    GetNextImage(copies);
}

QSet<QString> CQuorrelDlg::makeRotatedCopies()
{
    const QString path = m_state.currentPath();
    // The copies are made from the file as it reads now, not from the displayed image.
    const cv::Mat image = selector::readImageFile(path);
    if (image.empty()) {
        Toast::Show("No can do! Cannot read " + path, 2, this);
        return {};
    }
    const positivelist::Region region = m_state.committedImageRegion();
    const QString regionText = QString::fromStdString(positivelist::rotatedCopyText(region));
    QSet<QString> written;
    int failed = 0;
    // A failed copy is only counted; each copy that is written becomes a row with the same rotated
    // region text, added or updated.
    for (const selector::RotatedCopy& copy : selector::writeRotatedCopies(image, path, region)) {
        if (!copy.written) {
            ++failed;
            continue;
        }
        m_state.insertOrUpdateRow({copy.path, regionText});
        written.insert(copy.path);
    }
    if (!written.isEmpty())
        showRowsChanged();
    if (failed > 0)
        Toast::Show(QString("No can do! %1 rotated copies could not be written.").arg(failed), 2, this);
    // These paths go on to nextRowAfter as the rows just inserted.
    return written;
}

void CQuorrelDlg::GetNextImage(const QSet<QString>& justInserted)
{
    // The marked regions belong to the image being left behind.
    m_state.clearRegions();
    const int next = selector::nextRowAfter(m_state.rows(), m_state.rowOf(m_state.currentPath()), justInserted);
    if (next < 0) {
        // Past the last row nothing is selected.
        selectRow(-1);
        // Unloading leaves the pane white under the toast.
        m_state.unloadImage();
        m_pane->update();
        Toast::Show("End of files!", 2, this);
        return;
    }
    // The row is selected before loading, so it stays selected when the image cannot be read.
    selectRow(next);
    loadRowImage(next);
}

void CQuorrelDlg::OnApply()
{
    const auto side = [](QLineEdit* edit) {
        const int typed = platform::toIntLikeC(edit->text());
        // A typed value of 0 or less becomes kDefaultVectorSide, and one above kMaxVectorSide is
        // capped; the edit is rewritten only when the value changed.
        const int used = typed <= 0 ? selector::kDefaultVectorSide : std::min(typed, selector::kMaxVectorSide);
        if (used != typed)
            edit->setText(QString::number(used));
        return used;
    };
    m_state.vectorWidth = side(m_widthEdit);
    m_state.vectorHeight = side(m_heightEdit);
    m_state.aspectRatio = static_cast<double>(m_state.vectorWidth) / m_state.vectorHeight;
    m_state.aspectFlag = m_aspectCheck->isChecked();
}

void CQuorrelDlg::OnEnforceAspectRatio()
{
    // The check box takes effect at once, while the sizes wait for Apply.
    m_state.aspectFlag = m_aspectCheck->isChecked();
}

void CQuorrelDlg::OnSpin()
{
    m_state.spinFlag = m_spinCheck->isChecked();
    if (m_state.spinFlag) {
        // Spin forces the aspect ratio on; turning Spin off leaves the aspect setting as it is.
        m_state.aspectFlag = true;
        m_aspectCheck->setChecked(true);
    }
}

void CQuorrelDlg::OnListDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_state.removeRow(row);
    m_state.saved = false;
    showRowsChanged();
    // The selection moves to the row that took the deleted one's place, or to the new last row:
    // deleting index 3 of 4 selects min(3, 2) = 2, and an empty list gives -1, which clears it.
    selectRow(std::min(row, static_cast<int>(m_state.rows().size()) - 1));
}

bool CQuorrelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnListDelete();
        // Delete is consumed here; every other event goes on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CQuorrelDlg::paintEvent(QPaintEvent* event)
{
    // The previews are drawn over the dialog after its own painting.
    QDialog::paintEvent(event);
    const selector::EdgePreviews& previews = m_state.previews();
    if (previews.empty())
        return;
    QPainter painter(this);
    const QRect area = previewArea();
    // Drawing is kept within the area between x = 650 and the top of the list.
    painter.setClipRect(area);
    painter.fillRect(QRect(650, 280, selector::kEdgePreviewWidth, selector::kEdgePreviewHeight), Qt::white);
    painter.drawImage(QPoint(650, 280), previews.fittedEdges);
    // Each sample-size preview keeps to its own column, so a wide grey area cannot hide the
    // edge image beside it.
    painter.setClipRect(QRect(QPoint(650, 455), QPoint(729, area.bottom())));
    // The grey sample keeps to x 650 to 729, and the edge sample fills the rest from x 730.
    painter.drawImage(QPoint(650, 455), previews.greyAtVector);
    painter.setClipRect(QRect(QPoint(730, 455), area.bottomRight()));
    painter.drawImage(QPoint(730, 455), previews.edgesAtVector);
}

QRect CQuorrelDlg::previewArea() const
{
    // The area reaches from (650, 280) to the right edge and just above the list, so it grows when
    // the window is resized.
    return QRect(QPoint(650, 280), QPoint(width() - 1, m_list->geometry().top() - 1));
}

int CQuorrelApp::run(int argc, char** argv)
{
    // The program runs one CQuorrelDlg, made by this factory.
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CQuorrelDlg>(); });
}
