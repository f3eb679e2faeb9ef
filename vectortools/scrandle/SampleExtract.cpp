/*
 * Checks a request's fields and naming rules, opens the vector file, then walks its records and
 * writes each one as a numbered JPEG into the output folder. Every failure comes back as a refusal
 * message, not an exception, together with the count of pictures already written.
 */
#include "vectortools/scrandle/SampleExtract.h"

#include "platform/NumberedNames.h"
#include "formats/VecFile.h"

#include <opencv2/imgcodecs.hpp>

#include <QDir>
#include <QFile>

namespace scrandle {
namespace {

// Every refusal built here starts with the same "No can do! " lead; written stays 0 for refusals
// made before any picture.
ExtractResult refuse(const QString& text, long long written = 0) { return {false, "No can do! " + text, written}; }

bool writePicture(const QString& path, const cv::Mat& image)
{
    try {
        // imwrite picks the format from the extension and may throw on a bad path or image; a
        // throw and a false return end the run the same way.
        return cv::imwrite(QFile::encodeName(path).toStdString(), image);
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace

ExtractResult extractSamples(const ExtractRequest& request)
{
    if (request.vectorFile.isEmpty())
        return refuse("No vector file specified.");
    if (request.outputFolder.isEmpty())
        return refuse("No output directory specified.");
    const platform::NumberedNames& names = request.names;
    // The naming refusal is passed on unchanged, without the refuse() lead added.
    if (const auto refused = names.refusal())
        return {false, *refused, 0};

    vectortools::VecReader reader;
    if (!reader.open(QFile::encodeName(request.vectorFile).toStdString()))
        return refuse("Cannot open the vector file.");

    const QDir folder(request.outputFolder);
    long long number = names.firstNumber;
    ExtractResult result;
    while (reader.next()) {
        const QString name = names.fileName(number, QStringLiteral(".jpg"));
        // The first failed write stops the run, so no later record is written after a gap; written
        // keeps the count before it.
        if (!writePicture(folder.filePath(name), reader.image()))
            return refuse("Cannot write " + name + ".", result.written);
        ++result.written;
        ++number;
    }
    // Success is silent, so a file that yields nothing (damaged, cut short, a header alone)
    // must say so, or it would look exactly like a finished extraction.
    if (result.written == 0)
        return refuse(request.vectorFile + " holds no samples.");
    result.done = true;
    return result;
}

} // namespace scrandle
