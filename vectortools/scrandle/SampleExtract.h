#pragma once
// Scrandle's work, apart from its window: every sample of a .vec file written as a numbered
// grey JPEG into one folder.
#include "platform/NumberedNames.h"

#include <QString>

namespace scrandle {

struct ExtractRequest {
    QString vectorFile;
    QString outputFolder;
    platform::NumberedNames names;
};

struct ExtractResult {
    bool done = false;
    QString message;       // the refusal; empty when done (success is silent)
    long long written = 0; // pictures written, also when a later one failed
};

// Writes <folder>/<prefix><n>.jpg for each whole record, n counting up from the first
// number. Refuses before writing anything when a field is empty, the prefix holds a folder
// separator or the file cannot be opened; stops at the first picture that cannot be written.
// A file that yields no sample at all is refused too, with nothing written.
ExtractResult extractSamples(const ExtractRequest& request);

} // namespace scrandle
