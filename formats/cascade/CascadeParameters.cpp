/*
 * Pulls training-parameter values out of a cascade file's text by plain string search.
 * readParameterTagText loads the start of a regular file, and CascadeParameters calls
 * ExtractTagValue once per entry of CascadeFile::kTags, keeping the results in that order.
 */
#include "formats/cascade/CascadeParameters.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <string_view>

namespace cascade {

QString readParameterTagText(const QString& cascadePath)
{
    // Read-only: read-only copies and root-owned cascades must show their values too. Never a
    // pipe or a device: opening one could wait for ever.
    const std::optional<std::string> text =
        platform::readRegularFileStart(QFile::encodeName(cascadePath).toStdString(), CascadeFile::kTextLimit);
    if (!text)
        return {};
    // find gives npos when there is no zero byte, and substr then keeps the whole text.
    const std::string_view bytes = std::string_view(*text).substr(0, text->find('\0'));
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString ExtractTagValue(const QString& tag, const QString& cascadeText)
{
    const QString opening = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString closing = QLatin1String("</") + tag + QLatin1Char('>');
    // Both searches start at the beginning, so the first of each tag is used. Example: tag width
    // in "<width>24</width>" gives valueStart 7 and close 9, so the value is "24".
    const qsizetype open = cascadeText.indexOf(opening);
    const qsizetype close = cascadeText.indexOf(closing);
    if (open < 0 || close < 0)
        return {};
    const qsizetype valueStart = open + opening.size();
    if (close < valueStart)
        return {};
    return cascadeText.mid(valueStart, close - valueStart);
}

std::array<QString, CascadeFile::kTagCount> CascadeParameters(const QString& cascadeText)
{
    std::array<QString, CascadeFile::kTagCount> values;
    for (std::size_t i = 0; i < CascadeFile::kTagCount; ++i)
        values[i] = ExtractTagValue(QString::fromLatin1(CascadeFile::kTags[i]), cascadeText);
    return values;
}

} // namespace cascade
