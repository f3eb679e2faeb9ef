/*
 * Builds Fallowin's dialog and its scrolling list of files. Choosing a folder with "..." stores
 * the folder, shows it in the read-only edit and appends that folder's files to the VectorFileList
 * as rows. Each row gets an image button, and a click on it flips the row's selected flag and
 * swaps its circle. The list keeps m_rows and m_buttons aligned by index. layoutRows works out the
 * scroll range from the viewport height and moves each button to its row. "Fallowin" passes the
 * rows to mergeVectorFiles, shows the resulting message as a toast and closes the dialog only on
 * success.
 */
#include "vectortools/fallowin/CFallowinDlg.h"

#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"
#include "vectortools/fallowin/SelectionImages.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace fallowin {
namespace {

constexpr int kFirstButtonId = 1035;
// Duration of the merge toast; the tests expect it to arrive as 4000 ms.
constexpr double kToastSeconds = 4.0;

// A double click reaches a button as press, release, press, double click, release: the second
// press and release would toggle a circle straight back. Letting the button go up at the
// double click makes the release that follows click nothing, so a double click is one click.
class OneClickOnDoubleClick : public QObject {
public:
    using QObject::QObject;
    // Swallows only the double-click event by returning true, so the button never sees it; every
    // other event passes through. The button is released only when the watched object really is a
    // button.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        if (auto* button = qobject_cast<QAbstractButton*>(watched))
            button->setDown(false);
        return true;
    }
};

} // namespace

// Both pixmaps are drawn once here and every row's icon is made from them. One filter object,
// parented to the list, serves all the buttons.
VectorFileList::VectorFileList(QWidget* parent)
    : QAbstractScrollArea(parent), m_selected(selectionImage(true)), m_unselected(selectionImage(false))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows are drawn at fixed x positions, so the list never scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    m_oneClick = new OneClickOnDoubleClick(this);
}

void VectorFileList::appendRows(const std::vector<VectorFileRecord>& rows)
{
    // Ids of a new folder's buttons start again at 1035, as each listing numbers its own.
    int nextId = kFirstButtonId;
    for (const auto& row : rows) {
        // Placed by layoutRows; named within the dialog.
        auto* button = platform::makeImageButton(viewport(), nextId++, QIcon(m_unselected),
                                                 QRect(QPoint(0, 0), m_unselected.size()), true);
        // This index, taken before push_back, is the row's position in both m_rows and m_buttons,
        // and the click lambda toggles that row. Rows are only ever appended, so the index stays
        // valid.
        const int index = static_cast<int>(m_rows.size());
        connect(button, &QPushButton::clicked, this, [this, index] { toggle(index); });
        button->installEventFilter(m_oneClick);
        m_rows.push_back(row);
        // Any selection flag the incoming record carried is cleared, so the flag matches the
        // unselected icon the button was created with.
        m_rows.back().selected = false;
        m_buttons.push_back(button);
    }
    // The new row count changes the scroll range and the buttons need placing; update repaints the
    // row texts.
    layoutRows();
    viewport()->update();
}

int VectorFileList::selectionImageId(int row) const
{
    // at() throws for a row that is out of range.
    return m_rows.at(static_cast<std::size_t>(row)).selected ? 135 : 134;
}

// The scroll bar counts rows, not pixels: its value is the index of the top row shown.
int VectorFileList::firstVisibleRow() const { return verticalScrollBar()->value(); }

void VectorFileList::toggle(int row)
{
    // mergeVectorFiles reads this flag, so the flag and the icon are always changed together.
    auto& record = m_rows.at(static_cast<std::size_t>(row));
    record.selected = !record.selected;
    m_buttons.at(static_cast<std::size_t>(row))->setIcon(QIcon(record.selected ? m_selected : m_unselected));
}

void VectorFileList::layoutRows()
{
    // Counts the whole rows that fit in the viewport, with a minimum of 1 when the viewport is
    // shorter than a row. Example: the 226-pixel list has a 1-pixel frame, so its viewport is 224
    // pixels and holds 224 / 56 = 4 rows. With 5 rows the range is then 0..1.
    const int visible = std::max(1, viewport()->height() / kRowHeight);
    const int count = static_cast<int>(m_rows.size());
    verticalScrollBar()->setRange(0, std::max(0, count - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int first = firstVisibleRow();
    for (int i = 0; i < count; ++i) {
        QPushButton* button = m_buttons[static_cast<std::size_t>(i)];
        // Rows above the first visible row get negative tops. The button sits 10 pixels in and 19
        // pixels down, beside the "Select" text.
        const int top = (i - first) * kRowHeight;
        button->move(10, top + 19);
        // Only where the row's top falls decides visibility. In the 224-pixel viewport, row 4's
        // top at 224 hides that row's button.
        button->setVisible(top >= 0 && top < viewport()->height());
    }
}

// Paints only text; the buttons are child widgets and draw themselves. Painting starts at the
// first visible row and stops at the first row whose top lies below the viewport.
void VectorFileList::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    QFont font("Segoe UI");
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int first = firstVisibleRow();
    for (int i = first; i < static_cast<int>(m_rows.size()); ++i) {
        const int top = (i - first) * kRowHeight;
        if (top >= viewport()->height())
            break;
        const auto& row = m_rows[static_cast<std::size_t>(i)];
        platform::drawTextTopLeft(painter, QPointF(10, top + 4), row.path);
        platform::drawTextTopLeft(painter, QPointF(38, top + 25), "Select");
        platform::drawTextTopLeft(painter, QPointF(140, top + 20), "Number of Vectors");
        platform::drawTextTopLeft(painter, QPointF(300, top + 20), "Size of Vectors");
        // These numbers come from the header read at listing time, so a file too short to have a
        // header shows zeros.
        platform::drawTextTopLeft(painter, QPointF(140, top + 30), QString::number(row.header.count));
        platform::drawTextTopLeft(painter, QPointF(300, top + 30), QString::number(row.header.vecsize));
    }
}

void VectorFileList::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so that the viewport has its new height before layoutRows reads
    // it.
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

// dx and dy are ignored. The scroll bar value has already changed, and layoutRows and paintEvent
// place everything from that value instead of shifting pixels.
void VectorFileList::scrollContentsBy(int, int)
{
    layoutRows();
    viewport()->update();
}

} // namespace fallowin

// Each control gets a numeric id; the tests find controls by these ids as object names, such as
// "1000" and "1002".
CFallowinDlg::CFallowinDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Fallowin");
    setWindowIcon(platform::programIcon("FW", QColor(60, 120, 70)));
    setSizeGripEnabled(true);
    resize(platform::dluSize(321, 218));

    using platform::dluRect;
    platform::makeLabel(this, "Vector Directory", dluRect(6, 6, 53, 8));
    m_folderEdit = platform::makeEdit(this, 1002, dluRect(6, 18, 276, 14));
    // The folder comes from "..." only; typing here would be silently ignored.
    m_folderEdit->setReadOnly(true);
    connect(platform::makeButton(this, 1003, "...", dluRect(288, 17, 26, 14)), &QPushButton::clicked, this,
            &CFallowinDlg::OnBrowseForDirectory);
    platform::makeLabel(this, "Vector Files", dluRect(6, 36, 38, 8));
    connect(platform::makeButton(this, 1000, "Fallowin", dluRect(192, 198, 68, 14)), &QPushButton::clicked, this,
            &CFallowinDlg::OnMerge);
    connect(platform::makeButton(this, 2, "Cancel", dluRect(264, 198, 50, 14)), &QPushButton::clicked, this,
            &CFallowinDlg::reject);

    // Four whole rows of 56 pixels and the border: 78 to 304, clear of the buttons below.
    m_list = platform::placeControl(new fallowin::VectorFileList(this), 1034,
                                    QRect(10, 78, width() - 20, 4 * fallowin::VectorFileList::kRowHeight + 2));
}

void CFallowinDlg::OnBrowseForDirectory()
{
    qCDebug(platform::programLog) << "CFallowinDlg::OnBrowseForDirectory";
    // An empty answer means the picker was cancelled, and then the folder, the edit and the list
    // all stay as they were.
    const QString chosen = platform::askExistingFolder(this, QString());
    if (chosen.isEmpty())
        return;
    m_folder = chosen;
    m_folderEdit->setText(chosen);
    // LoadVectors appends. Rows from an earlier folder keep their selection and can still be
    // merged, but the output always goes to the latest folder.
    LoadVectors();
}

void CFallowinDlg::LoadVectors()
{
    qCDebug(platform::programLog) << "CFallowinDlg::LoadVectors";
    m_list->appendRows(fallowin::listVectorFiles(m_folder));
}

void CFallowinDlg::OnMerge()
{
    const auto result = fallowin::mergeVectorFiles(m_list->rows(), m_folder);
    // The toast shows for both outcomes. On a refusal the dialog stays open with its selections
    // intact, so the user can change them and try again.
    Toast::Show(result.message, fallowin::kToastSeconds, this);
    if (result.done)
        accept();
}
