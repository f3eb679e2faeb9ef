/*
 * Joins the image list to the positive list format. Rows are converted to the format's string
 * rows, checked, and written as one file. A refusal comes back as a message ready to show, or
 * nullopt when there is nothing to refuse.
 */
#include "selector/core/OutputList.h"

#include "formats/PositiveList.h"

#include "platform/Paths.h"

namespace selector {

namespace {

std::vector<positivelist::Row> toListRows(const std::vector<ImageRow>& rows)
{
    std::vector<positivelist::Row> out;
    out.reserve(rows.size());
    for (const ImageRow& row : rows)
        out.push_back({row.path.toStdString(), row.regionText.toStdString()});
    return out;
}

} // namespace

std::optional<QString> projectNameRefusal(const QString& projectName)
{
    // Both kinds of separator are refused, whichever the platform.
    if (projectName.contains(u'/') || projectName.contains(u'\\'))
        return QStringLiteral("No can do! A project name cannot contain / or \\.");
    return std::nullopt;
}

std::optional<QString> unfitRowRefusal(const std::vector<ImageRow>& rows)
{
    const auto problem = positivelist::findUnfitRow(toListRows(rows));
    if (!problem)
        return std::nullopt;
    // The converted rows match rows one to one and in order, so problem->row names the same image
    // here.
    const QString& path = rows[problem->row].path;
    if (problem->fault == positivelist::RowFault::PathCharacter)
        return "No can do! A comma or line break in " + path;
    return "No can do! Bad region text for " + path;
}

QString positiveListPath(const QString& folder, const QString& projectName)
{
    return QString::fromStdString(positivelist::listFilePath(folder.toStdString(), projectName.toStdString()));
}

bool savePositiveList(const QString& path, const std::vector<ImageRow>& rows)
{
    const std::string bytes = positivelist::buildFile(toListRows(rows));
    // The whole file is built in memory first and then written in a single save.
    return platform::saveWholeFile(path, QByteArray::fromStdString(bytes));
}

} // namespace selector
