// Tallybrook's renumbering copy against a bare loop of std::filesystem::copy_file over the
// same folder: 500 files of 1 MB. Prints both rates and their ratio (ours / bare).
#include "bench/BenchArguments.h"
#include "filetools/FolderSnapshot.h"
#include "filetools/tallybrook/RenumberCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

// 500 files of 1 << 20 = 1,048,576 bytes each, about 500 MiB to copy per iteration.
constexpr int kFiles = 500;
constexpr qint64 kFileBytes = 1 << 20;

// The source folder is written once; each iteration copies into a new dstN folder, with `round`
// counting up so names never repeat.
struct Work {
    QTemporaryDir root;
    QString source;
    int round = 0;

    Work()
    {
        source = root.filePath("src");
        QDir(root.path()).mkdir("src");
        // The fixed seed makes the file contents the same on every run.
        std::mt19937 random(7);
        QByteArray bytes(kFileBytes, Qt::Uninitialized);
        for (int i = 0; i < kFiles; ++i) {
            // New bytes for each file, so no two files share content.
            for (auto& b : bytes)
                b = static_cast<char>(random());
            // Names run from still0000.png to still0499.png, zero-padded to four digits.
            QFile f(QString("%1/still%2.png").arg(source).arg(i, 4, 10, QChar('0')));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    }
    QString freshFolder()
    {
        // Yields dst0, dst1 and so on, one per call.
        const QString name = QString("dst%1").arg(round++);
        QDir(root.path()).mkdir(name);
        return root.filePath(name);
    }
};

Work& work()
{
    static Work w;
    return w;
}

void BM_TallybrookCopy(benchmark::State& state)
{
    for (auto _ : state) {
        // Making the destination folder and removing it afterwards are kept out of the timing.
        state.PauseTiming();
        const QString destination = work().freshFolder();
        state.ResumeTiming();
        // Uses the same "img" and 1 that the bare loop builds its names from.
        const auto result = tallybrook::renumberCopy(work().source, destination, {"img", 1});
        if (result.copied != kFiles)
            state.SkipWithError("not every file was copied");
        state.PauseTiming();
        QDir(destination).removeRecursively();
        state.ResumeTiming();
    }
    // Bytes reported are iterations × 500 × 1,048,576, so the output also shows throughput.
    state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}

void BM_BareCopyFile(benchmark::State& state)
{
    namespace fs = std::filesystem;
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = work().freshFolder();
        const fs::path to(QFile::encodeName(destination).toStdString());
        state.ResumeTiming();
        // The bare loop reads the folder the same way, but copies straight to the names.
        std::int64_t number = 1;
        // If the snapshot fails the list is empty and nothing is copied, giving a time near zero.
        for (const QString& name : filetools::folderSnapshot(work().source).value_or(QStringList())) {
            const fs::path from(QFile::encodeName(work().source + "/" + name).toStdString());
            // Names run img1.png to img500.png, in the order the snapshot returns.
            fs::copy_file(from, to / ("img" + std::to_string(number++) + ".png"), fs::copy_options::overwrite_existing);
        }
        state.PauseTiming();
        QDir(destination).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}

BENCHMARK(BM_BareCopyFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_TallybrookCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps each run's mean time so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // GetAdjustedRealTime gives the time per iteration in the benchmark's unit; 250 ms
            // becomes 0.25 s, and 500 / 0.25 = 2,000 files/s.
            const double seconds = run.GetAdjustedRealTime() / 1000.0; // milliseconds unit
            const double rate = kFiles / seconds;
            // Any run whose name lacks "Tallybrook" is counted as the bare loop.
            if (run.benchmark_name().find("Tallybrook") != std::string::npos)
                ours = rate;
            else
                bare = rate;
        }
    }
    double ours = 0;
    double bare = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{"renumber_copy",
                             "Times Tallybrook's renumbering copy against a bare loop of copy_file over the same "
                             "500 files of 1 MB, in a fresh temporary folder (rates and their ratio).",
                             {},
                             true};
    const bench::Arguments arguments = bench::readArguments(usage, argc, argv);
    if (arguments.exitCode)
        return *arguments.exitCode;
    QCoreApplication app(argc, argv);
    work(); // make the fixture before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("bare copy_file: %.1f files/s\n", reporter.bare);
    std::printf("Tallybrook:     %.1f files/s\n", reporter.ours);
    // The check avoids dividing by zero when the bare benchmark did not run, for instance when a
    // filter left it out.
    if (reporter.bare > 0)
        std::printf("ratio (ours / bare): %.3f\n", reporter.ours / reporter.bare);
    benchmark::Shutdown();
    return 0;
}
