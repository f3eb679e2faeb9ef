#pragma once
// One row of Quorrel's image list: the image's full path and its region text.
#include <QString>

namespace selector {

struct ImageRow {
    QString path;
    QString regionText;
    friend bool operator==(const ImageRow&, const ImageRow&) = default;
};

} // namespace selector
