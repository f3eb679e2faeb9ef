/*
 * Saves and loads a training project as a single encrypted job-record slot in a flat file. saveJob
 * checks the required texts in kRequiredTexts order, lets encodeJobRecord check every field's
 * width, and resolves the path with projectFilePath; only then does it create the data folder and
 * write. Each refusal becomes a SaveJobOutcome whose message() picks the operator's text by kind
 * and field. loadJob refuses unsafe names before touching the disk and hands the path to
 * loadJobFile, which accepts a file only when it holds exactly one decodable slot.
 */
#include "trainer/core/JobFile.h"

#include "foundation/CFlatFileEx.h"

#include <QDir>

namespace trainer {
namespace {

// The fields a save needs, in the order they are checked, and what a missing one says.
struct RequiredText {
    JobField field;
    const char* missing;
};
// The order matters: a record that lacks both the name and a list reports the name.
constexpr RequiredText kRequiredTexts[] = {
    {JobField::ProjectName, "No can do! Needs a project name."},
    {JobField::PositiveList, "No can do! Needs a positive image directory"},
    {JobField::NegativeList, "No can do! Needs a negative image directory"},
    {JobField::OutputDirectory, "No can do! Needs a directory for the cascade"},
};

// Required texts are capped at kLongestProjectText (126), tighter than their stored width; every
// other field uses its layout's maxLength().
int longestStored(JobField field)
{
    for (const RequiredText& text : kRequiredTexts)
        if (text.field == field)
            return kLongestProjectText;
    return jobFieldLayout(field).maxLength();
}

SaveJobOutcome refusal(SaveJobOutcome::Kind kind, JobField field, const QString& name)
{
    return {kind, field, name};
}

} // namespace

QString SaveJobOutcome::message() const
{
    switch (kind) {
    case Kind::Saved:
        return name + QStringLiteral(" saved!");
    case Kind::Missing:
        // A field outside kRequiredTexts leaves the loop and falls through to the generic "Cannot
        // save" text below.
        for (const RequiredText& text : kRequiredTexts)
            if (text.field == field)
                return QString::fromLatin1(text.missing);
        break;
    case Kind::TooLong:
        // E.g. a positive list of 130 characters reads "No can do! Positive Image File List is
        // longer than 126 characters."
        return QStringLiteral("No can do! %1 is longer than %2 characters.")
            .arg(QString::fromLatin1(jobFieldLayout(field).name))
            .arg(longestStored(field));
    case Kind::UnsafeName:
        return kProjectNameSlashRefusal;
    case Kind::NotWritten:
        break;
    }
    return QStringLiteral("No can do! Cannot save %1.").arg(name);
}

SaveJobOutcome saveJob(const QString& dataFolder, const JobRecord& record)
{
    const QString& name = record[JobField::ProjectName];
    // Per field, in order: empty, then longer than 126 characters, then, for the name only, a
    // slash or backslash.
    for (const RequiredText& text : kRequiredTexts) {
        const QString& value = record[text.field];
        if (value.isEmpty())
            return refusal(SaveJobOutcome::Kind::Missing, text.field, name);
        if (value.size() > kLongestProjectText)
            return refusal(SaveJobOutcome::Kind::TooLong, text.field, name);
        if (text.field == JobField::ProjectName && !projectNameIsSafe(value))
            return refusal(SaveJobOutcome::Kind::UnsafeName, text.field, name);
    }
    JobField tooLong = JobField::ProjectName;
    // Checks every field against its layout width; tooLong receives the first field that does not
    // fit.
    const auto bytes = encodeJobRecord(record, &tooLong);
    if (!bytes)
        return refusal(SaveJobOutcome::Kind::TooLong, tooLong, name);

    const auto path = projectFilePath(dataFolder, name);
    // The empty folder and the missing path are checked before mkpath, so such a refused save
    // creates no folder.
    if (dataFolder.isEmpty() || !path || !QDir().mkpath(dataFolder))
        return refusal(SaveJobOutcome::Kind::NotWritten, JobField::ProjectName, name);
    CFlatFileEx file(*path, kJobRecordSize, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    if (!file.writeAll({*bytes}))
        return refusal(SaveJobOutcome::Kind::NotWritten, JobField::ProjectName, name);
    return {SaveJobOutcome::Kind::Saved, JobField::ProjectName, name};
}

QString LoadJobOutcome::message() const
{
    switch (kind) {
    case Kind::Loaded:
        return {};
    case Kind::UnsafeName:
        return kProjectNameSlashRefusal;
    case Kind::Unreadable:
        break;
    }
    return QStringLiteral("No can do! Cannot read project %1.").arg(name);
}

LoadJobOutcome loadJob(const QString& dataFolder, const QString& projectName)
{
    if (!projectNameIsSafe(projectName))
        return {LoadJobOutcome::Kind::UnsafeName, {}, projectName};
    // An empty name gives no path, and the empty path makes loadJobFile report Unreadable.
    return loadJobFile(projectFilePath(dataFolder, projectName).value_or(QString()), projectName);
}

LoadJobOutcome loadJobFile(const QString& path, const QString& projectName)
{
    // Starts as Unreadable with an empty record; only a decoded slot turns it into Loaded.
    LoadJobOutcome outcome{LoadJobOutcome::Kind::Unreadable, {}, projectName};
    if (path.isEmpty())
        return outcome;
    // One whole slot and nothing else: a longer file is not a project of this kind.
    CFlatFileEx file(path, kJobRecordSize, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    if (!file.isOpen() || file.size() != file.storedSize())
        return outcome;
    const QList<QByteArray> records = file.readAll();
    // Exactly one record; none or several means the file is not a project.
    if (records.size() != 1)
        return outcome;
    if (const auto record = decodeJobRecord(records.front())) {
        outcome.kind = LoadJobOutcome::Kind::Loaded;
        outcome.record = *record;
    }
    return outcome;
}

} // namespace trainer
