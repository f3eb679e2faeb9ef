// "Brix Vestrel" as the trainer runs it (a child process) against a bare in-process OpenCV
// loop over the same list: one imread per row, grey conversion, crop, the same resize, the
// values written to a file. Prints samples per second of both and their ratio; the target
// is a ratio of at least 0.9. Run by hand: build/bench/vestrel_bench [images] [rects per image]
#include "bench/BestOfThree.h"
#include "tools/synth/Synth.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kSide = 24;

struct Row {
    std::string path;
    std::vector<cv::Rect> regions;
};

long long bareLoop(const std::vector<Row>& rows, const std::string& out)
{
    std::FILE* file = std::fopen(out.c_str(), "wb");
    std::vector<unsigned char> record(1 + 2 * kSide * kSide);
    long long made = 0;
    for (const Row& row : rows) {
        const cv::Mat image = cv::imread(row.path, cv::IMREAD_UNCHANGED);
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        for (const cv::Rect& r : row.regions) {
            cv::Mat sample;
            cv::resize(grey(r), sample, cv::Size(kSide, kSide), 0, 0, cv::INTER_AREA);
            unsigned char* p = record.data() + 1;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    *p++ = sample.at<uchar>(y, x);
                    *p++ = 0;
                }
            std::fwrite(record.data(), 1, record.size(), file);
            ++made;
        }
    }
    std::fclose(file);
    return made;
}

int runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 300;
    const int perImage = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::vector<Row> rows;
    std::ofstream list(folder + "/pos.txt", std::ios::binary);
    long long regions = 0;
    for (int i = 0; i < images; ++i) {
        Row row{folder + "/p" + std::to_string(i) + ".jpg", {}};
        cv::Mat colour;
        cv::cvtColor(synth::background(500 + i, cv::Size(640, 480)), colour, cv::COLOR_GRAY2BGR);
        cv::imwrite(row.path, colour);
        list << row.path << ",  " << perImage;
        for (int k = 0; k < perImage; ++k) {
            const cv::Rect r(20 + 150 * k + i % 40, 30 + 7 * k + i % 90, 48 + 8 * k, 48 + 8 * k);
            row.regions.push_back(r);
            list << "  " << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height;
            ++regions;
        }
        list << '\n';
        rows.push_back(row);
    }
    list.close();
    // Warm the file cache.
    for (const Row& row : rows) {
        std::ifstream in(row.path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    const std::string tool = std::string(VORANDEL_BIN_DIR) + "/Brix Vestrel";
    const std::vector<std::string> arguments{"-safe", "1", "-num", std::to_string(regions), "-info",
                                             folder + "/pos.txt", "-vec", "bench.vec", "-bg", "", "-w",
                                             std::to_string(kSide), "-h", std::to_string(kSide)};
    int exitCode = 0;
    long long made = 0;
    const auto [toolSeconds, bareSeconds] =
        bestOfThreeSecondsEach([&] { exitCode = runTool(tool, arguments, folder); },
                               [&] { made = bareLoop(rows, folder + "/bare.bin"); });
    if (exitCode != 0 || made != regions) {
        std::printf("Brix Vestrel failed (exit %d) or the loop made %lld of %lld samples\n", exitCode, made, regions);
        return 1;
    }
    const double toolRate = regions / toolSeconds, bareRate = regions / bareSeconds;
    std::printf("%lld samples from %d images of 640 x 480 (JPEG)\n", regions, images);
    std::printf("Brix Vestrel: %.0f samples/s\nbare OpenCV loop: %.0f samples/s\nratio: %.3f (target >= 0.9)\n",
                toolRate, bareRate, toolRate / bareRate);
    return 0;
}
