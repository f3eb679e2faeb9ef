#pragma once
// Reading the tools' output: bytes into lines, and what each line of Quellar's output does.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

namespace trainer {

// Cuts a tool's output into lines as chunks arrive. A line ends at CR LF, LF or a lone CR;
// a CR at the end of a chunk waits for the next one (it may be the first half of CR LF).
// The bytes are UTF-8, decoded across chunk borders; an invalid byte becomes U+FFFD and a
// zero byte is dropped.
class OutputLineSplitter {
public:
    OutputLineSplitter();
    ~OutputLineSplitter();
    OutputLineSplitter(const OutputLineSplitter&) = delete;
    OutputLineSplitter& operator=(const OutputLineSplitter&) = delete;

    // The lines completed by this chunk, in order.
    QStringList feed(QByteArrayView chunk);
    // At the end of the output: the pending text as a last line, when there is any.
    QStringList finish();
    // Discards everything read and not yet returned, a partly read character included.
    void dropRest();

private:
    QStringList takeLines(bool atEnd);

    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    QString m_pending;
    qsizetype m_scanned = 0; // pending text already searched for a line end
};

// What one line of Quellar's output asks for.
struct ToolOutputAction {
    enum Kind {
        StageBegin, // "<BEGIN>": the stage clock starts
        StageEnd,   // "<END>": the stage clock stops
        DropRest,   // "<ERROR>": the rest of what was read is dropped; the run has failed
        StageText,  // "<STAGE>...": text is the stage text to show
        ChartValue, // "<ACCEPTANCERATIO>...": value goes to the chart
        ListAndLog, // anything else: text to the list, logText to the log
    };
    Kind kind = ListAndLog;
    QString text;
    QString logText;
    double value = 0.0;
};

ToolOutputAction ToolOutputProtocol(const QString& line);

// The chart's y for an acceptance ratio: 16 + the ratio, held to [-4.12e-5, 0.005], over
// 0.0050412 / 80 per pixel, as single precision.
float acceptanceRatioChartY(double ratio);

} // namespace trainer
