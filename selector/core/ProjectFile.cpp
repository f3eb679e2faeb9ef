/*
 * Names, lists, checks, saves and loads selector projects. Saving refuses texts too long for their
 * fields, then encodes the header and every row as fixed-size records and writes them all at once
 * through CFlatFileEx. Loading reads the records back, decodes slot 0 as the header and the rest
 * as rows, and sorts the rows.
 */
#include "selector/core/ProjectFile.h"

#include "foundation/CFlatFileEx.h"
#include "platform/Paths.h"
#include "selector/core/ImageListing.h"

#include <QDir>
#include <QFileInfo>

namespace selector {

QString projectPath(const QString& projectName)
{
    QString path = platform::productDataFolderForFiles() + u'/' + projectName;
    // This is contains rather than endsWith, so a name such as "a.proj.old" gets no extension
    // added.
    if (!projectName.contains(QLatin1String(kProjectExtension)))
        path += QLatin1String(kProjectExtension);
    return path;
}

QString projectDisplayName(const QString& projectName)
{
    QString name = projectName;
    // The size test keeps a name that is just ".proj" whole instead of chopping it to nothing; 5
    // is the length of ".proj".
    if (name.endsWith(QLatin1String(kProjectExtension)) && name.size() > 5)
        name.chop(5);
    return name;
}

QStringList storedProjectNames(const QString& folder)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    // Hidden files count too, and the names come in the order the directory gives them.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& file : files) {
        if (!file.endsWith(QLatin1String(kProjectExtension), Qt::CaseSensitive))
            continue;
        names << (file.size() == 5 ? file : file.chopped(5));
    }
    return names;
}

std::optional<QString> projectTooLongRefusal(const ProjectHeader& header, const std::vector<ImageRow>& rows)
{
    const auto refusal = [](const QString& text) { return "No can do! Too long for a project: " + text; };
    if (header.imageFolder.size() > kMaxProjectFolderLength)
        return refusal(header.imageFolder);
    // Rows are checked in order, path before region text, so the toast names the first text that
    // is too long.
    for (const ImageRow& row : rows) {
        if (row.path.size() > kMaxProjectRowTextLength)
            return refusal(row.path);
        if (row.regionText.size() > kMaxProjectRowTextLength)
            return refusal(row.regionText);
    }
    return std::nullopt;
}

bool saveProject(const QString& path, const ProjectHeader& header, const std::vector<ImageRow>& rows)
{
    // A refusal returns false before the file is opened, so the old file stays as it was.
    if (path.isEmpty() || projectTooLongRefusal(header, rows))
        return false;
    QList<QByteArray> records;
    records.reserve(static_cast<qsizetype>(rows.size()) + 1);
    records << encodeHeader(header);
    for (const ImageRow& row : rows)
        records << encodeRow(row);
    CFlatFileEx file(path, kProjectRecordSize, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    return file.writeAll(records);
}

LoadedProject loadProject(const QString& path)
{
    LoadedProject project;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return project;
    CFlatFileEx file(path, kProjectRecordSize, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    if (!file.isOpen())
        return project;
    if (file.size() == 0) {
        project.state = LoadedProject::State::Empty;
        return project;
    }
    const QList<QByteArray> records = file.readAll();
    // A non-empty file that yields no records is Unreadable rather than Empty.
    if (records.isEmpty()) {
        project.state = LoadedProject::State::Unreadable;
        return project;
    }
    project.state = LoadedProject::State::Read;
    project.header = decodeHeader(records.front());
    project.rows.reserve(static_cast<std::size_t>(records.size() - 1));
    for (qsizetype i = 1; i < records.size(); ++i)
        project.rows.push_back(decodeRow(records[i]));
    // File order need not be list order, so the rows are sorted before they are returned.
    sortRows(project.rows);
    return project;
}

} // namespace selector
