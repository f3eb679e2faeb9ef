// Fallowin's merge against a plain copy of the same bytes through the same temporary file,
// sync and rename. Both end in a sync to disk, whose time swings with the machine's other
// writes, so each run starts from a flushed disk and the ratio is the median of five paired
// rounds. Prints MB/s of both (best of five) and the ratio (target >= 0.8), then merges inputs four times larger and prints the peak resident memory
// of each merge, which must not grow with the files. Run by hand: build/bench/vec_merge [MB]
// (--help says more).
#include "bench/BenchArguments.h"
#include "bench/BestOfThree.h"
#include "formats/VecFile.h"
#include "vectortools/fallowin/VectorMerge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::int32_t kVecsize = 576;
constexpr int kRounds = 5;

void writeInput(const QString& path, std::int64_t megabytes, int seed)
{
    const std::int64_t records = megabytes * 1000000 / vectortools::recordBytes(kVecsize);
    vectortools::VecFileWriter writer;
    writer.open(QFile::encodeName(path).toStdString(), kVecsize);
    std::vector<std::int16_t> values(kVecsize);
    for (std::int64_t r = 0; r < records; ++r) {
        for (int i = 0; i < kVecsize; ++i)
            values[std::size_t(i)] = static_cast<std::int16_t>((r * 7 + i * 3 + seed) & 0xFF);
        writer.writeSample(values.data());
    }
    writer.commit();
}

// The bytes of both inputs after their headers into one file, as the merge writes them.
bool plainCopy(const QStringList& inputs, const QString& target)
{
    vectortools::VecFileWriter writer;
    if (!writer.open(QFile::encodeName(target).toStdString(), kVecsize))
        return false;
    std::vector<char> block(std::size_t(vectortools::recordBytes(kVecsize)) * 3600);
    for (const QString& input : inputs) {
        std::FILE* in = std::fopen(QFile::encodeName(input).constData(), "rb");
        std::fseek(in, 12, SEEK_SET);
        std::size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
            writer.writeRecords(block.data(), std::int64_t(n));
        std::fclose(in);
    }
    return writer.commit();
}

long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<fallowin::VectorFileRecord> selectedRows(const QString& folder)
{
    auto rows = fallowin::listVectorFiles(folder);
    for (auto& row : rows)
        row.selected = !row.path.endsWith(fallowin::kMergedFileName);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{
        "vec_merge",
        "Times Fallowin's merge of two .vec files against a plain copy of the same bytes (MB/s, ratio), then "
        "merges inputs four times larger for the peak memory, in a fresh temporary folder.",
        {bench::Argument::number("MB", "the size of each of the two input files, in MB", 64, 1, 4096)}};
    const bench::Arguments arguments = bench::readArguments(usage, argc, argv);
    if (arguments.exitCode)
        return *arguments.exitCode;
    QCoreApplication app(argc, argv);
    const std::int64_t megabytes = arguments.number(usage, 0);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    writeInput(dir.filePath("a.vec"), megabytes, 1);
    writeInput(dir.filePath("b.vec"), megabytes, 2);
    const auto rows = selectedRows(dir.path());
    const double bytes = double(QFileInfo(dir.filePath("a.vec")).size() + QFileInfo(dir.filePath("b.vec")).size());

    bool merged = true, copied = true;
    const auto settle = [&] {
        QFile::remove(dir.filePath("copy.vec"));
        QFile::remove(dir.filePath(fallowin::kMergedFileName));
        ::sync();
    };
    const PairedRounds rounds = pairedRounds(
        kRounds, settle, [&] { merged &= fallowin::mergeVectorFiles(rows, dir.path()).done; },
        [&] { copied &= plainCopy({dir.filePath("a.vec"), dir.filePath("b.vec")}, dir.filePath("copy.vec")); });
    if (!merged || !copied) {
        std::printf("the merge or the copy failed\n");
        return 1;
    }
    std::string perRound;
    for (double ratio : rounds.ratios)
        perRound += (perRound.empty() ? "" : ", ") + std::to_string(ratio).substr(0, 5);
    std::printf("inputs: 2 x %lld MB\nmerge: %.0f MB/s (best of %d)\nplain copy: %.0f MB/s (best of %d)\n"
                "ratio per round: %s\nratio: %.3f, the median of the rounds (target >= 0.8)\n",
                static_cast<long long>(megabytes), bytes / 1e6 / rounds.bestA, kRounds, bytes / 1e6 / rounds.bestB,
                kRounds, perRound.c_str(), rounds.medianRatio);

    resetPeak();
    fallowin::mergeVectorFiles(rows, dir.path());
    const long smallPeak = peakResidentKb();
    QFile::remove(dir.filePath("copy.vec"));
    QFile::remove(dir.filePath(fallowin::kMergedFileName));
    writeInput(dir.filePath("a.vec"), megabytes * 4, 1);
    writeInput(dir.filePath("b.vec"), megabytes * 4, 2);
    const auto largeRows = selectedRows(dir.path());
    resetPeak();
    const bool largeDone = fallowin::mergeVectorFiles(largeRows, dir.path()).done;
    const long largePeak = peakResidentKb();
    std::printf("peak resident memory: %ld kB (2 x %lld MB), %ld kB (2 x %lld MB)%s\n", smallPeak,
                static_cast<long long>(megabytes), largePeak, static_cast<long long>(megabytes * 4),
                largeDone ? "" : " - the large merge failed");
    return largeDone ? 0 : 1;
}
