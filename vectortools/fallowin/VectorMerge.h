#pragma once
// Fallowin's work, apart from its window: listing the .vec files of a folder and merging
// the selected ones into MergedVectorFile.vec. A merge either puts a whole, correct file in
// place or refuses with a message and leaves the folder as it was.
#include "formats/VecFile.h"

#include <QString>
#include <vector>

namespace fallowin {

inline constexpr const char* kMergedFileName = "MergedVectorFile.vec";
// The largest record the merge takes, in values (the record buffer of 20475 bytes).
inline constexpr std::int32_t kLargestVecsize = 10237;

// One listed file.
struct VectorFileRecord {
    vectortools::VecFileHeader header; // as read when listed (all zero for a file under 12 bytes)
    QString path;                      // folder + "/" + name, kept whole
    bool selected = false;
};

// Every file of the folder whose name ends in ".vec" (any case), sorted by name without
// regard to case; a file that cannot be opened is left out. Each file is opened only long
// enough to read its header.
std::vector<VectorFileRecord> listVectorFiles(const QString& folder);

struct MergeResult {
    bool done = false;
    QString message; // the toast: completion or the refusal
};

// Merges the selected rows, in row order, into folder + "/MergedVectorFile.vec".
MergeResult mergeVectorFiles(const std::vector<VectorFileRecord>& rows, const QString& folder);

} // namespace fallowin
