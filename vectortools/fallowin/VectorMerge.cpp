/*
 * Lists a folder's .vec files together with their headers and merges the selected ones into one
 * file. listVectorFiles filters the names by extension, puts them in folder order and reads each
 * header through a FILE handle that is closed right away. mergeVectorFiles validates in stages. It
 * first checks the selection and the header values taken at listing time. It then reopens every
 * input and rechecks it against its listed header and its length. Only after that does it open the
 * writer and copy each input's records in blocks, and nothing is put in place until commit
 * succeeds.
 */
#include "vectortools/fallowin/VectorMerge.h"

#include "platform/FolderOrder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace fallowin {
namespace {

using vectortools::kVecHeaderBytes;
using vectortools::recordBytes;
using vectortools::VecFileHeader;

const QString kNoCanDo = QStringLiteral("No can do! ");
const QString kCannotCreate = QStringLiteral("Cannot create merge file or the vector record size is > 10237");
// Records are copied in blocks of about this many bytes: few reads, constant memory.
constexpr std::int64_t kCopyBlockBytes = 4 << 20;

// Closes the stream when a File goes out of scope, so every early return in the merge releases the
// inputs it opened.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openForReading(const QString& path)
{
    return File(vectortools::openVecForReading(QFile::encodeName(path).toStdString()));
}

QString named(const QString& path) { return platform::fileNameOf(path); }

MergeResult refuse(const QString& text) { return {false, text}; }

// Reopens a selected file and checks it against its row: same header, and long enough for
// every record the header claims. The stream is left right after the header. Returns the
// refusal, or an empty text when the file is fit.
QString checkInput(const VectorFileRecord& row, File& file)
{
    file = openForReading(row.path);
    if (!file)
        return kNoCanDo + "Cannot read " + named(row.path) + ".";
    VecFileHeader header;
    // Comparing against the listed header catches a file that was rewritten between listing and
    // merging.
    if (!vectortools::ReadVecHeader(file.get(), header) || !(header == row.header))
        return kNoCanDo + named(row.path) + " changed since it was listed.";
    const QFileInfo info(row.path);
    // Computed in 64 bits because the count times the record size can exceed 32 bits. Example:
    // recordBytes(576) is 1153, so 100 records need 12 + 115300 bytes.
    const std::int64_t needed = kVecHeaderBytes + std::int64_t(header.count) * recordBytes(header.vecsize);
    if (info.size() < needed)
        return kNoCanDo + named(row.path) + " holds fewer vectors than its header says.";
    return {};
}

} // namespace

std::vector<VectorFileRecord> listVectorFiles(const QString& folder)
{
    std::vector<VectorFileRecord> rows;
    // An empty folder gives no rows; QDir would otherwise treat it as the current directory.
    if (folder.isEmpty())
        return rows;
    QDir dir(folder);
    // Hidden and system entries are included, and only the name filter below decides. NoSort is
    // used because the names are sorted afterwards.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) { return !name.endsWith(".vec", Qt::CaseInsensitive); }),
                names.end());
    platform::sortInFolderOrder(names);
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    for (const QString& name : names) {
        VectorFileRecord row;
        row.path = base + name;
        File file = openForReading(row.path);
        // A file that cannot be opened is dropped; the tests expect a named pipe to be dropped
        // here without blocking.
        if (!file)
            continue;
        // An unreadable header, such as a file under 12 bytes, still gives a row with an all-zero
        // header. The merge later refuses that row for its vector size of 0.
        if (!vectortools::ReadVecHeader(file.get(), row.header))
            row.header = {};
        rows.push_back(row);
    }
    return rows;
}

MergeResult mergeVectorFiles(const std::vector<VectorFileRecord>& rows, const QString& folder)
{
    // Pointers keep the row order and point into rows, so rows must outlive this call.
    std::vector<const VectorFileRecord*> selected;
    for (const auto& row : rows)
        if (row.selected)
            selected.push_back(&row);
    if (selected.empty() || folder.isEmpty())
        return refuse(kNoCanDo + "No vector file selected.");

    // The first selected row sets the size that all the others must match.
    const std::int32_t vecsize = selected.front()->header.vecsize;
    std::int64_t total = 0;
    for (const auto* row : selected) {
        if (row->header.vecsize != vecsize)
            return refuse("All the vectors must be the same size!");
        if (row->header.count < 0)
            return refuse(kNoCanDo + named(row->path) + " has a negative vector count.");
        total += row->header.count;
    }
    // The size limits are checked after the loop, so a mismatch (576 against 100) is reported
    // before a size that is out of range.
    if (vecsize < 1)
        return refuse(kNoCanDo + "The vector size must be at least 1.");
    if (vecsize > kLargestVecsize)
        return refuse(kCannotCreate);
    // The total is summed in 64 bits, so this check cannot overflow itself.
    if (total > std::numeric_limits<std::int32_t>::max())
        return refuse(kNoCanDo + "Too many vectors for one file.");

    // Every input is checked before anything is written.
    for (const auto* row : selected) {
        File file;
        // This pass only validates; each file is closed at the end of its iteration.
        if (const QString fault = checkInput(*row, file); !fault.isEmpty())
            return refuse(fault);
    }

    const QString target = QDir(folder).filePath(kMergedFileName);
    vectortools::VecFileWriter writer;
    // A folder that sits at the target path makes this step or commit fail, and either failure
    // gives the create message.
    if (!writer.open(QFile::encodeName(target).toStdString(), vecsize))
        return refuse(kCannotCreate);
    const std::int64_t record = recordBytes(vecsize);
    // No larger than the largest input needs: small files cost no 4 MiB buffer.
    std::int64_t largestCount = 1;
    for (const auto* row : selected)
        largestCount = std::max<std::int64_t>(largestCount, row->header.count);
    // Each block holds enough records for about 4 MiB, but never more than the largest input holds
    // and never fewer than one. Example: vecsize 576 gives 1153-byte records, and 4194304 / 1153 =
    // 3637. With inputs of 100 and 50 records the block therefore holds 100.
    const std::int64_t recordsPerBlock = std::min(largestCount, std::max<std::int64_t>(1, kCopyBlockBytes / record));
    std::vector<char> block(static_cast<std::size_t>(recordsPerBlock * record));
    for (const auto* row : selected) {
        File file;
        // Each input is reopened for copying, and the recheck catches a file that changed after
        // the first pass.
        if (const QString fault = checkInput(*row, file); !fault.isEmpty())
            return refuse(fault); // the writer drops its temporary file
        // The confirmed header count limits the copy, so bytes past the last record are never
        // read.
        for (std::int64_t left = row->header.count; left > 0;) {
            const std::int64_t records = std::min(left, recordsPerBlock);
            const auto bytes = static_cast<std::size_t>(records * record);
            // A short read here means the file shrank after its length was checked.
            if (std::fread(block.data(), 1, bytes, file.get()) != bytes)
                return refuse(kNoCanDo + named(row->path) + " holds fewer vectors than its header says.");
            if (!writer.writeRecords(block.data(), static_cast<std::int64_t>(bytes)))
                return refuse(kCannotCreate);
            left -= records;
        }
    }
    // Only commit puts the merged file in place, and a failure here gets the same message as a
    // failure to create it.
    if (!writer.commit())
        return refuse(kCannotCreate);
    return {true, QStringLiteral("Vector file merge is complete! Exiting")};
}

} // namespace fallowin
