/*
 * Shows a cascade file's training parameters as a fixed-size, modeless dialog of two columns: tag
 * names on the left, their values on the right. The constructor reads the file's parameter text
 * once into m_cascadeText, and every paint derives the values from that text through values(). The
 * OK button and the window's close both only hide the dialog, so showing it again brings back the
 * same text.
 */
#include "analyzer/ui/CascadeDetails.h"

#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/TextDraw.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>

CCascadeDetails::CCascadeDetails(const QString& cascadePath, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_cascadeText(cascade::readParameterTagText(cascadePath)),
      m_font(QStringLiteral("Segoe UI"))
{
    setWindowTitle(QStringLiteral("Cascade Details"));
    setModal(false);
    // The size is given in dialog units, so the dialog scales with the system font instead of
    // being a fixed pixel size.
    setFixedSize(platform::dluSize(185, 157));
    m_font.setPointSize(8);

    // The button is placed in dialog units in the lower right corner and gets the Default role.
    QPushButton* ok = platform::makeButton(this, 1, QStringLiteral("OK"), platform::dluRect(128, 136, 50, 14),
                                           platform::ButtonRole::Default);
    connect(ok, &QPushButton::clicked, this, &QDialog::hide);
}

std::array<QString, cascade::CascadeFile::kTagCount> CCascadeDetails::values() const
{
    // Nothing is cached: each call parses m_cascadeText again.
    return cascade::CascadeParameters(m_cascadeText);
}

void CCascadeDetails::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    // The values are cut out anew on every paint, as the text never changes.
    const auto shown = values();
    for (std::size_t i = 0; i < cascade::CascadeFile::kTagCount; ++i) {
        // Rows are 15 pixels apart, starting at y = 15; for example, i = 3 is drawn at y = 60.
        const int y = 15 + 15 * int(i);
        platform::drawTextTopLeft(painter, QPointF(10, y), QString::fromLatin1(cascade::CascadeFile::kTags[i]));
        // Values start at x = 120, on the same row as their tag.
        platform::drawTextTopLeft(painter, QPointF(120, y), shown[i]);
    }
}

void CCascadeDetails::closeEvent(QCloseEvent* event)
{
    // The window lives until the program ends; closing only hides it.
    event->ignore();
    hide();
}
