#pragma once
// What the trainer hands to its two tools: the sample file's name, the argument lists of
// Brix Vestrel and Brix Quellar, and the count of negative images.
#include "tools/common/ToolProtocol.h"
#include "trainer/core/JobRecord.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace trainer {

inline const QString kVestrelProgram = QString::fromLatin1(toolcommon::protocol::kVestrelProgram);
inline const QString kQuellarProgram = QString::fromLatin1(toolcommon::protocol::kQuellarProgram);

// The sample vector file's name: the positive list's file name (after the last "/" or "\")
// cut before its last ".", plus ".vec". A name without "." gives ".vec".
QString VecName(const QString& positiveListPath);

// A tool start: the program and one argument per option and per value, in order. Values
// have every "\" turned into "/"; an empty value is an empty argument. Never split a string.
struct ToolCommand {
    QString program;
    QStringList arguments;

    // The command line as text, for the log and tests only: the program and the arguments
    // joined by one blank, the paths of -info, -bg and -data between double quotes.
    QString text() const;
};

// Brix Vestrel -safe 1 -num <count> -info "<positive list>" -vec <vec> -bg "<negative list>"
//   -w <width> -h <height>
ToolCommand VestrelCommandLine(const JobRecord& job, long long positiveCount, const QString& vecName);

// Brix Quellar with the training settings; -numPos is the positive count × 9 / 10.
ToolCommand QuellarCommandLine(const JobRecord& job, long long positiveCount, long long negativeCount,
                               const QString& vecName);

// -numPos: 90% of the positive samples, truncated.
long long quellarPositiveCount(long long positiveCount);

// The number of lines of the negative list: a line ends at LF, empty lines count, a last
// line without LF counts, an empty file gives 0. No count when the file cannot be read or is
// no regular file (a named pipe, a device, a folder), without waiting for it.
std::optional<long long> countNegativeLines(const QString& path);

} // namespace trainer
