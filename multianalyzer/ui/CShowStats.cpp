/*
 * statsTexts turns a record into positioned texts, and paintEvent draws the slot's colour disc and
 * then those texts. UpdateStats swaps in a new record copy and schedules a repaint. The OK button,
 * Esc, the close box and closeEvent all end in OnCloseStats. That clears the slot's open flag in
 * the shared table, hides the window and schedules its deletion, once only.
 */
#include "multianalyzer/ui/CShowStats.h"

#include "multianalyzer/ui/SlotColours.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/TextDraw.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kSmallPoints = 10;
constexpr int kLargePoints = 12;
constexpr int kLabelLeft = 25;
constexpr int kColonLeft = 150;
// The width a row label may take before the colons: 150 - 25 - 4 = 121 pixels.
constexpr int kLabelRoom = kColonLeft - kLabelLeft - 4;
const QString kFontFamily = QStringLiteral("Segoe UI");

} // namespace

std::vector<StatsText> statsTexts(const nimbrel::SlotStats& r)
{
    std::vector<StatsText> texts = {
        {QStringLiteral("Number of Frames Processed "), {60, 15}, kSmallPoints},
        {QString::number(r.frames), {60, 32}, kSmallPoints},
        {QStringLiteral("Confidence, Number of Hits"), {10, 60}, kLargePoints},
    };
    // Each row yields three texts: its label at x 25, a colon at x 150 and its value at x 160.
    const struct {
        const char* label;
        QString value;
    } rows[] = {
        {"High", QString::number(r.high)},
        {"Medium", QString::number(r.medium)},
        {"Low", QString::number(r.low)},
        {"Total", QString::number(r.total)},
        {"Average Confidence", QString::asprintf("%.05f", r.mean)},
    };
    // The rows sit 20 pixels apart: High at 80, Medium 100, Low 120, Total 140 and Average
    // Confidence 160.
    int y = 80;
    for (const auto& row : rows) {
        texts.push_back({QString::fromLatin1(row.label), {kLabelLeft, y}, kLargePoints});
        texts.push_back({QStringLiteral(":"), {kColonLeft, y}, kLargePoints});
        texts.push_back({row.value, {160, y}, kLargePoints});
        y += 20;
    }
    return texts;
}

CShowStats::CShowStats(const nimbrel::SlotStats& record, nimbrel::SlotStatsTable& table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_record(record),
      m_table(table)
{
    // Qt deletes the window once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_record.name);
    resize(platform::dluSize(195, 128));

    connect(platform::makeButton(this, kOkId, QStringLiteral("OK"), platform::dluRect(144, 108, 50, 14)),
            &QPushButton::clicked, this, &CShowStats::OnCloseStats);

    move(m_record.position);
}

CShowStats::~CShowStats() = default;

void CShowStats::UpdateStats(const nimbrel::SlotStats& record)
{
    m_record = record;
    update();
}

void CShowStats::OnCloseStats()
{
    // Several paths lead here, and the guard makes the flag clearing and deleteLater happen once.
    if (m_closing)
        return;
    m_closing = true;
    // The flag is cleared before the window goes, so the table no longer counts it as open.
    m_table.setWindowOpen(m_record.slot, false);
    hide();
    deleteLater();
}

void CShowStats::closeEvent(QCloseEvent* event)
{
    // The close is accepted, and OnCloseStats does the bookkeeping.
    event->accept();
    OnCloseStats();
}

void CShowStats::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(nimbrel::ui::fromColorRef(m_record.colour));
    // The half-pixel offsets put the one-pixel outline on pixel centres, so the disc spans 10.5 to
    // 49.5.
    p.drawEllipse(QRectF(10.5, 10.5, 39, 39));

    p.setRenderHint(QPainter::Antialiasing, false);
    // Drawn on a transparent background: the whole window is repainted, so nothing old needs
    // covering, and the colons at x 150 would otherwise erase the end of the longest label.
    const QFont small = platform::pointFont(kFontFamily, kSmallPoints);
    const QFont large = platform::pointFont(kFontFamily, kLargePoints);
    for (const StatsText& t : statsTexts(m_record)) {
        // Only two sizes are used, so the two fonts are built once per paint.
        QFont font = t.points == kSmallPoints ? small : large;
        // Our substitute for "Segoe UI" runs wider: a label that would reach the colons is
        // narrowed to end before them.
        if (t.topLeft.x() == kLabelLeft) {
            const int width = QFontMetrics(font).horizontalAdvance(t.text);
            if (width > kLabelRoom)
                font.setStretch(std::max(50, 100 * kLabelRoom / width));
        }
        p.setFont(font);
        platform::drawTextTopLeft(p, t.topLeft, t.text);
    }
}
