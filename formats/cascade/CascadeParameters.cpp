#include "formats/cascade/CascadeParameters.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <unistd.h>

namespace cascade {

QString readParameterTagText(const QString& cascadePath)
{
    // Read-only: read-only copies and root-owned cascades must show their values too. Never a
    // pipe or a device: opening one could wait for ever.
    const int fd = platform::openRegularFile(QFile::encodeName(cascadePath).toStdString());
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QByteArray bytes;
    bytes.reserve(CascadeFile::kTextLimit);
    while (bytes.size() < CascadeFile::kTextLimit) {
        const QByteArray chunk = file.read(CascadeFile::kTextLimit - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes.append(chunk);
    }
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

QString ExtractTagValue(const QString& tag, const QString& cascadeText)
{
    const QString opening = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString closing = QLatin1String("</") + tag + QLatin1Char('>');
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
