/*
 * Defines the fixed byte layout of a job record and converts between a JobRecord's texts and those
 * bytes. Each field has a name, a byte offset and a width in units, two bytes per unit as the
 * static_assert's arithmetic shows, and foundation::putText and getText move each text into and
 * out of its span. It also supplies the default training settings and the project-file naming
 * rules that JobFile uses.
 */
#include "trainer/core/JobRecord.h"

#include "foundation/RecordFields.h"

namespace trainer {
namespace {

// Entries must follow JobField order, because jobFieldLayout indexes this array by the enum's
// value.
constexpr std::array<JobFieldLayout, kJobFieldCount> kLayout{{
    {JobField::ProjectName, "Project Name", 0x000, 128},
    {JobField::PositiveList, "Positive Image File List", 0x100, 128},
    {JobField::NegativeList, "Negative Image File List", 0x200, 128},
    {JobField::OutputDirectory, "Output Directory", 0x300, 128},
    {JobField::SampleWidth, "Vector Image Width", 0x400, 4},
    {JobField::SampleHeight, "Vector Image Height", 0x408, 4},
    {JobField::MinHitRate, "Minimum Hit Rate", 0x410, 16},
    {JobField::MaxFalseAlarmRate, "Maximum False Alarm", 0x430, 16},
    {JobField::PrecalcValBufSize, "Pre-Calc Val Buffer Size", 0x450, 16},
    {JobField::PrecalcIdxBufSize, "Pre-Calc Idx Buffer Size", 0x470, 16},
    {JobField::WeightTrimRate, "Weight Trim Rate", 0x490, 16},
    {JobField::MaxDepth, "Maximum Depth", 0x4B0, 16},
    {JobField::MaxWeakCount, "Maximum Weak Count", 0x4D0, 16},
    {JobField::Mode, "Mode", 0x4F0, 16},
    {JobField::FeatureType, "Feature Type", 0x510, 16},
    {JobField::BoostType, "Boost", 0x530, 16},
    {JobField::BlurThreshold, "Blur Threshold", 0x550, 4},
}};

// Fields run back to back: ProjectName covers 0x000 to 0x0FF (128 units of two bytes) and the next
// begins at 0x100; the record ends right after BlurThreshold, at 0x550 plus 8 bytes.
static_assert(kLayout.back().offset + 2 * kLayout.back().units == kJobRecordSize);

} // namespace

std::span<const JobFieldLayout, kJobFieldCount> jobRecordLayout() { return kLayout; }

const JobFieldLayout& jobFieldLayout(JobField field) { return kLayout[static_cast<size_t>(field)]; }

std::optional<QByteArray> encodeJobRecord(const JobRecord& record, JobField* tooLong)
{
    // Zero-filled, so any unit that a text does not fill stays zero.
    QByteArray bytes(kJobRecordSize, '\0');
    for (const auto& layout : kLayout) {
        const QString& text = record[layout.field];
        // Stops at the first field in layout order that does not fit; tooLong may be null.
        if (text.size() > layout.maxLength()) {
            if (tooLong)
                *tooLong = layout.field;
            return std::nullopt;
        }
        foundation::putText(bytes, layout.offset, layout.units, text);
    }
    return bytes;
}

std::optional<JobRecord> decodeJobRecord(QByteArrayView bytes)
{
    // Only a buffer of exactly kJobRecordSize bytes decodes.
    if (bytes.size() != kJobRecordSize)
        return std::nullopt;
    JobRecord record;
    for (const auto& layout : kLayout)
        record[layout.field] = foundation::getText(bytes, layout.offset, layout.units);
    return record;
}

JobRecord GetDefaultSettings()
{
    // The four project texts stay empty, so saveJob refuses such a record until they are filled
    // in.
    JobRecord record;
    record[JobField::SampleWidth] = QStringLiteral("24");
    record[JobField::SampleHeight] = QStringLiteral("24");
    record[JobField::MinHitRate] = QStringLiteral(".999");
    record[JobField::MaxFalseAlarmRate] = QStringLiteral(".3");
    record[JobField::PrecalcValBufSize] = QStringLiteral("1024");
    record[JobField::PrecalcIdxBufSize] = QStringLiteral("1024");
    record[JobField::WeightTrimRate] = QStringLiteral(".95");
    record[JobField::MaxDepth] = QStringLiteral("1");
    record[JobField::MaxWeakCount] = QStringLiteral("100");
    record[JobField::Mode] = QStringLiteral("0");
    record[JobField::FeatureType] = QStringLiteral("0");
    record[JobField::BoostType] = QStringLiteral("0");
    record[JobField::BlurThreshold] = QStringLiteral("55");
    return record;
}

bool projectNameIsSafe(const QString& projectName)
{
    return !projectName.contains(QLatin1Char('/')) && !projectName.contains(QLatin1Char('\\'));
}

std::optional<QString> projectFilePath(const QString& dataFolder, const QString& projectName)
{
    if (projectName.isEmpty() || !projectNameIsSafe(projectName))
        return std::nullopt;
    // E.g. the name "Faces" in "data" gives "data/Faces.cvproj".
    QString path = dataFolder + QLatin1Char('/') + projectName;
    // A name that already carries the extension (even in the middle) gets no second one.
    if (!projectName.contains(QLatin1String(".cvproj")))
        path += QLatin1String(".cvproj");
    return path;
}

} // namespace trainer
