#pragma once
// The training job: project fields and training settings, in memory as whole strings and on
// disk as the fixed 1368-byte record of the project file.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <span>

namespace trainer {

// The record's fields in their stored order.
enum class JobField {
    ProjectName,
    PositiveList,
    NegativeList,
    OutputDirectory,
    SampleWidth,
    SampleHeight,
    MinHitRate,
    MaxFalseAlarmRate,
    PrecalcValBufSize,
    PrecalcIdxBufSize,
    WeightTrimRate,
    MaxDepth,
    MaxWeakCount,
    Mode,
    FeatureType,
    BoostType,
    BlurThreshold,
};
constexpr int kJobFieldCount = 17;

struct JobFieldLayout {
    JobField field;
    const char* name; // as the operator knows it ("Project Name")
    int offset;       // bytes from the start of the record
    int units;        // UTF-16 units the field holds, its NUL included
    int maxLength() const { return units - 1; }
};

// Offsets and widths of the stored record, in field order.
std::span<const JobFieldLayout, kJobFieldCount> jobRecordLayout();
const JobFieldLayout& jobFieldLayout(JobField field);

constexpr int kJobRecordSize = 1368;

struct JobRecord {
    std::array<QString, kJobFieldCount> fields;

    QString& operator[](JobField f) { return fields[static_cast<size_t>(f)]; }
    const QString& operator[](JobField f) const { return fields[static_cast<size_t>(f)]; }
    bool operator==(const JobRecord&) const = default;
};

// The 1368 stored bytes: each field UTF-16LE, then NUL and zero fill. A text that does not
// fit its field (more than its units less one) is refused and its field given in *tooLong;
// nothing is ever cut.
std::optional<QByteArray> encodeJobRecord(const JobRecord& record, JobField* tooLong = nullptr);
// The record back from 1368 bytes; each field ends at its first NUL or at its width.
// Any other size is refused.
std::optional<JobRecord> decodeJobRecord(QByteArrayView bytes);

// Defaults of a new job: paths empty, width and height "24", the training settings' defaults
// and the first entry of each choice. The project name stays empty.
JobRecord GetDefaultSettings();

// The project file of a name inside the data folder: "<folder>/<name>.cvproj", without a
// second extension when the name already holds ".cvproj". No path for an empty name or one
// holding "/" or "\" (it would leave the data folder).
std::optional<QString> projectFilePath(const QString& dataFolder, const QString& projectName);
bool projectNameIsSafe(const QString& projectName);

inline const QString kProjectNameSlashRefusal = QStringLiteral("No can do! A project name cannot contain / or \\.");

} // namespace trainer
