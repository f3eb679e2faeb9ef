/*
 * Builds the protocol lines the trainer reads, joining the shared tags from tools/common with
 * numbers formatted by the common helpers. The stage table row pads each of its six formatted
 * values out to a fixed start column, so that rows line up under the header text.
 */
#include "tools/quellar/TrainingProtocol.h"

#include "tools/common/ToolNumbers.h"

using toolcommon::formatFixed;
using toolcommon::formatInteger;
using toolcommon::formatReal;

namespace quellar::protocol {

std::string stageTag(int stage)
{
    return toolcommon::protocol::kStageTag + formatInteger(stage);
}

std::string acceptanceRatioTag(double ratio)
{
    return toolcommon::protocol::kAcceptanceRatioTag + formatReal(ratio, 6);
}

std::string stageTableHeader()
{
    return toolcommon::protocol::kStageTableHeader;
}

std::string stageTableRow(const StageRow& row)
{
    const std::string fields[] = {formatFixed(row.hitRate, 6),
                                  formatFixed(row.falseAlarm, 6),
                                  formatInteger(static_cast<long long>(row.positivesAccepted)),
                                  formatInteger(static_cast<long long>(row.negativesRejected)),
                                  formatInteger(static_cast<long long>(row.negativesAccepted)),
                                  formatFixed(row.threshold, 6)};
    // These are the start columns of the six fields. For example, a hit rate of "1.000000" is 8
    // characters long, so 7 spaces bring the text to column 15. The false alarm "0.300000" then
    // ends at 23, and 11 spaces bring the text to 34.
    const std::size_t columns[] = {0, 15, 34, 60, 79, 97};
    std::string text;
    for (std::size_t i = 0; i < 6; ++i) {
        // If the text already reaches the column, a single space is added instead of padding, so a
        // wide value pushes the later fields right. For i == 0 the text is empty and the column is
        // 0, so nothing at all goes before the first field.
        if (text.size() < columns[i])
            text.append(columns[i] - text.size(), ' ');
        else if (i > 0)
            text += ' '; // a value too wide for its column still stands apart
        text += fields[i];
    }
    return text;
}

} // namespace quellar::protocol
