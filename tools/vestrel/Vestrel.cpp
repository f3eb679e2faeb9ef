/*
 * Packs the regions marked in a positive list into a vec file of grey samples, each resized to the
 * sample size. parseOptions checks -num, -info and -vec and reads optional sides, collecting notes
 * for any defaults it applies. run opens the list as a regular file and opens the writer. It then
 * reads rows in batches, decodes their images on all cores through SampleRun::readImage, and hands
 * them to SampleRun::addRow in list order until -num samples are made or the list ends. The writer
 * is committed only after at least one sample was written; every failure is reported and returns
 * the failure exit code.
 */
#include "tools/vestrel/Vestrel.h"
#include "formats/EightBit.h"

#include "formats/PositiveList.h"
#include "platform/LineReader.h"
#include "formats/ImageFile.h"
#include "tools/common/ToolNumbers.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolProtocol.h"
#include "tools/common/ToolUsage.h"
#include "formats/VecFile.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <vector>

namespace vestrel {
namespace {

namespace option = toolcommon::protocol::option;

constexpr int kDefaultSide = 24;
constexpr int kLargestSide = 999;

// -w and -h: 1 to 999; empty (or absent) means 24, with a note.
bool readSide(const toolcommon::ToolOptions& options, const char* name, int& side, ParsedOptions& parsed)
{
    const std::string dashed = std::string("-") + name;
    const auto text = options.value(name);
    // A flag given with an empty value is treated like an absent one.
    if (!text || text->empty()) {
        side = kDefaultSide;
        // The note says "width" only for the width option; any other name is reported as the
        // height.
        parsed.notes.push_back(dashed + " is not given: the sample " +
                               (std::string_view(name) == option::kWidth ? "width" : "height")
                               + " is 24.");
        return true;
    }
    const auto number = toolcommon::parseInteger(*text);
    if (!number) {
        parsed.error = dashed + " is not a whole number: \"" + *text + "\".";
        return false;
    }
    // The range is checked before the cast, so the narrowing to int cannot overflow.
    if (*number < 1 || *number > kLargestSide) {
        parsed.error = dashed + " must be from 1 to 999, not " + *text + ".";
        return false;
    }
    side = static_cast<int>(*number);
    return true;
}

constexpr long long kProgressEvery = 1000;

std::string sizeText(int width, int height)
{
    return toolcommon::formatInteger(width) + " x " + toolcommon::formatInteger(height);
}

// The row's image as 8-bit grey (formats/EightBit.h's rule: 16 bits scaled by 1/257, two
// channels by channel 0), or empty when it cannot be read. An odd image never ends the run,
// whatever OpenCV makes of it, and a row naming a pipe or a device never holds it.
cv::Mat loadGrey(const std::string& path)
{
    // Only cv::Exception is caught here; any other exception leaves this function.
    try {
        return eightbit::toGrey8(imagefile::readImageFile(path, cv::IMREAD_UNCHANGED));
    } catch (const cv::Exception&) {
        return {};
    }
}

// Makes the samples of the list's rows, in list order, until `wanted` are written.
class SampleRun {
public:
    // Keeps references only, so options, writer and output must outlive the run.
    SampleRun(const VestrelOptions& options, vectortools::VecFileWriter& writer, toolcommon::ToolOutput& out)
        : m_options(options), m_writer(writer), m_out(out)
    {
    }

    // Whether the row's image is read at all.
    static bool needsImage(const positivelist::ListRow& row)
    {
        // Unreadable and object-free rows are never decoded.
        return row.kind == positivelist::RowKind::NotAnnotated || row.kind == positivelist::RowKind::Marked;
    }
    // The samples the row makes at most.
    static long long samplesOf(const positivelist::ListRow& row)
    {
        // An upper bound: failed reads and regions that clip to nothing make fewer. run uses it
        // only to stop reading ahead.
        if (row.kind == positivelist::RowKind::NotAnnotated)
            return 1;
        return row.kind == positivelist::RowKind::Marked ? static_cast<long long>(row.regions.size()) : 0;
    }
    // The row's image, as addRow wants it; safe to call for several rows at once.
    cv::Mat readImage(const positivelist::ListRow& row) const
    {
        // Reads only the const options, so batch rows can be decoded concurrently.
        return needsImage(row) ? loadGrey(positivelist::resolveImagePath(m_options.info, row.path)) : cv::Mat();
    }

    // `grey` is readImage(row). False when writing failed; the reason is in the writer.
    bool addRow(const positivelist::ListRow& row, const cv::Mat& grey)
    {
        using positivelist::RowKind;
        // Unreadable rows are reported, and object-free rows are passed over. Both return true, so
        // the run goes on with the next row.
        switch (row.kind) {
        case RowKind::Unreadable:
            m_out.line(positivelist::cannotBeReadMessage(row.lineNumber));
            return true;
        case RowKind::NoObjects:
            return true;
        case RowKind::NotAnnotated:
        case RowKind::Marked:
            break;
        }
        // The short-count note is printed even when the image then turns out to be unreadable.
        if (row.fewerRegionsThanCount)
            m_out.line(positivelist::fewerRegionsMessage(row.path));
        if (grey.empty()) {
            m_out.line("Skipped " + row.path + ": cannot read the image");
            return true;
        }
        // An unannotated row's whole image becomes one sample, for example a 6 x 4 image at -w 6
        // -h 4 is copied unchanged.
        if (row.kind == RowKind::NotAnnotated)
            return add(grey, cv::Rect(0, 0, grey.cols, grey.rows));
        for (const auto& region : row.regions) {
            // Checked before each region, so a row stops part way through once -num samples exist.
            if (done())
                break;
            // Regions are clipped to the image first; one left empty is reported and skipped, and
            // the row's other regions still count.
            const auto clipped = positivelist::clipRegion(region, grey.cols, grey.rows);
            if (!clipped) {
                m_out.line(positivelist::emptyRegionMessage(row.path));
                continue;
            }
            if (!add(grey, cv::Rect(clipped->x, clipped->y, clipped->w, clipped->h)))
                return false;
        }
        return true;
    }

    bool done() const { return m_made >= m_options.num; }
    long long made() const { return m_made; }

private:
    bool add(const cv::Mat& grey, const cv::Rect& region)
    {
        // A failed write returns false before counting, so made() holds only samples actually
        // written.
        if (!m_writer.writeSample(makeSample(grey, region, cv::Size(m_options.width, m_options.height))))
            return false;
        ++m_made;
        // Progress is printed at 1000, 2000 and so on.
        if (m_made % kProgressEvery == 0)
            m_out.line("Made " + toolcommon::formatInteger(m_made) + " samples so far");
        return true;
    }

    const VestrelOptions& m_options;
    vectortools::VecFileWriter& m_writer;
    toolcommon::ToolOutput& m_out;
    long long m_made = 0;
};

} // namespace

// Stops at the first error, leaving options empty and the reason in error. Checks run in this
// order: unknown names, missing required options, the -num value, empty paths, then the sides.
ParsedOptions parseOptions(const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    toolcommon::ToolOptions options;
    const auto& names = toolcommon::protocol::kVestrelOptions;
    if (!options.parse(arguments, std::vector<std::string>(std::begin(names), std::end(names)))) {
        parsed.error = options.error();
        return parsed;
    }
    for (const char* required : {option::kNum, option::kInfo, option::kVec}) {
        if (!options.has(required)) {
            parsed.error = std::string("-") + required + " is missing.";
            return parsed;
        }
    }
    VestrelOptions result;
    const std::string num = std::string("-") + option::kNum;
    const std::string numText = *options.value(option::kNum);
    const auto count = toolcommon::parseInteger(numText);
    if (!count) {
        parsed.error = num + " is not a whole number: \"" + numText + "\".";
        return parsed;
    }
    // Zero gets its own message before the general negative-number check.
    if (*count == 0) {
        parsed.error = "Nothing to make: " + num + " is 0.";
        return parsed;
    }
    if (*count < 0) {
        parsed.error = num + " must be at least 1, not " + numText + ".";
        return parsed;
    }
    result.num = *count;
    result.info = *options.value(option::kInfo);
    result.vec = *options.value(option::kVec);
    for (const auto& [name, value] : {std::pair{option::kInfo, &result.info}, std::pair{option::kVec, &result.vec}}) {
        if (value->empty()) {
            parsed.error = std::string("-") + name + " is empty.";
            return parsed;
        }
    }
    // The width is read first; if it fails, the height is not read at all.
    if (!readSide(options, option::kWidth, result.width, parsed) ||
        !readSide(options, option::kHeight, result.height, parsed))
        return parsed;
    parsed.options = result;
    return parsed;
}

std::vector<std::string> usageLines()
{
    const std::string program = toolcommon::protocol::kVestrelProgram;
    return toolcommon::usageLines(
        program + " -num <count> -info <positive list> -vec <vec file> [-w <width>] [-h <height>]",
        {"Packs the objects marked in a positive sample list into a sample vector file for training."},
        {
            {"-num <count>", "samples to make, at least 1 (required)"},
            {"-info <file>", "the positive sample list: one image a line, its object count, then\n"
                             "x y width height of each object (required)"},
            {"-vec <file>", "the sample vector file to write, replaced whole when done (required)"},
            {"-w <width>", "sample width in pixels, 1 to 999 (default 24)"},
            {"-h <height>", "sample height in pixels, 1 to 999 (default 24)"},
            {"-bg <file>", "a negative image list; taken for the trainer's command line, not used"},
            {"-safe <value>", "taken for the trainer's command line, not used"},
        });
}

// INTER_AREA is used only when the crop is at least the sample size both ways, otherwise
// INTER_LINEAR. For a 24 x 24 sample, a 48 x 48 crop shrinks by area, but a 30 x 20 crop is linear
// because its 20 rows are below 24. The region must lie inside grey, which addRow ensures by
// clipping.
cv::Mat makeSample(const cv::Mat& grey, const cv::Rect& region, cv::Size size)
{
    const cv::Mat crop = grey(region);
    const bool shrinking = crop.cols >= size.width && crop.rows >= size.height;
    cv::Mat sample;
    cv::resize(crop, sample, size, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    return sample;
}

int run(const std::vector<std::string>& arguments, toolcommon::ToolOutput& out)
{
    // A help request is answered before any option is parsed or checked.
    if (toolcommon::asksForHelp(arguments)) {
        for (const auto& line : usageLines())
            out.line(line);
        return toolcommon::kExitSuccess;
    }
    const ParsedOptions parsed = parseOptions(arguments);
    if (!parsed.options) {
        out.error(parsed.error);
        return toolcommon::kExitFailure;
    }
    const VestrelOptions& options = *parsed.options;
    for (const auto& note : parsed.notes)
        out.line(note);

    std::error_code ignored;
    // Only for display: if making the path absolute fails, the empty result falls back to the path
    // as given.
    const std::string vecPath = std::filesystem::absolute(options.vec, ignored).lexically_normal().string();
    out.line("Info file: " + options.info);
    out.line("Vec file: " + (vecPath.empty() ? options.vec : vecPath));
    out.line("Sample size: " + sizeText(options.width, options.height));

    // A named pipe or a device is refused at once instead of blocking the run.
    platform::RegularFileStream list(options.info);
    if (!list.isOpen()) {
        if (errno == EISDIR)
            out.error(std::string("-") + option::kInfo + " names a folder: " + options.info);
        else
            out.error("Cannot read the info file " + options.info);
        return toolcommon::kExitFailure;
    }
    vectortools::VecFileWriter writer;
    // Each sample holds width × height pixels, for example 24 × 24 = 576.
    if (!writer.open(options.vec, options.width * options.height)) {
        out.error("Cannot write the vec file " + options.vec + ": " + writer.error());
        return toolcommon::kExitFailure;
    }

    SampleRun samples(options, writer, out);
    positivelist::RowReader reader(list.stream());
    // Decoding the images is most of the work: the rows come a few at a time, their images are
    // decoded on every core at once, and the samples are then made and written row by row in
    // list order. Rows are read ahead only as far as the samples still wanted.
    const std::size_t batchRows = static_cast<std::size_t>(std::max(2, cv::getNumThreads()));
    std::vector<positivelist::ListRow> batch;
    std::vector<cv::Mat> greys;
    bool listEnded = false;
    while (!samples.done() && !listEnded) {
        batch.clear();
        long long coming = 0;
        positivelist::ListRow row;
        // The batch stops growing once it is full or the samples it may yield reach -num. With num
        // 10, 8 made and a row of 3 regions, coming becomes 3, 8 + 3 ≥ 10, and the batch stops
        // after that row.
        while (batch.size() < batchRows && samples.made() + coming < options.num) {
            if (!reader.next(row)) {
                listEnded = true;
                break;
            }
            coming += SampleRun::samplesOf(row);
            batch.push_back(std::move(row));
        }
        // One slot per batch row, so each worker writes only its own index and needs no lock.
        greys.assign(batch.size(), cv::Mat());
        std::atomic<bool> outOfMemory{false};
        cv::parallel_for_(cv::Range(0, static_cast<int>(batch.size())), [&](const cv::Range& range) {
            try {
                for (int i = range.start; i < range.end; ++i)
                    greys[static_cast<std::size_t>(i)] = samples.readImage(batch[static_cast<std::size_t>(i)]);
            } catch (const std::bad_alloc&) {
                outOfMemory = true; // OpenCV would hand it on as another exception
            }
        });
        // Thrown again here, on the calling thread, once the parallel loop has finished.
        if (outOfMemory)
            throw std::bad_alloc();
        // Rows are added strictly in list order. Rows left over once -num is reached are dropped
        // along with their decoded images.
        for (std::size_t i = 0; i < batch.size() && !samples.done(); ++i) {
            if (!samples.addRow(batch[i], greys[i])) {
                out.error("Cannot write the vec file " + options.vec + ": " + writer.error());
                return toolcommon::kExitFailure;
            }
            greys[i].release(); // memory back as the batch is written
        }
    }
    // Checked even when enough samples were made, so a failed read of the list still fails the
    // run.
    if (reader.failed()) {
        out.error("Reading the info file " + options.info + " failed.");
        return toolcommon::kExitFailure;
    }
    const long long made = samples.made();
    // Without a sample, commit is never reached and the run fails.
    if (made == 0) {
        out.error("No sample could be made from " + options.info + ".");
        return toolcommon::kExitFailure;
    }
    if (!writer.commit()) {
        out.error("Cannot write the vec file " + options.vec + ": " + writer.error());
        return toolcommon::kExitFailure;
    }
    // Falling short of -num still succeeds after the commit, with a note giving both counts.
    if (made < options.num)
        out.line("Only " + toolcommon::formatInteger(made) + " of " + toolcommon::formatInteger(options.num)
                 + " samples could be made.");
    out.line("Made " + toolcommon::formatInteger(made) + " samples of " + sizeText(options.width, options.height));
    return toolcommon::kExitSuccess;
}

} // namespace vestrel
