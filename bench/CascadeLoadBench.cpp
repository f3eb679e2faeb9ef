// How long detection's cascade load takes (file read, XML check, parse, model check, OpenCV's
// read), best of three, for Debian's cascades, the largest cascades the limits allow, and files
// past the limits: the deep nesting that overflowed OpenCV's parser and the many stages over
// which its reader took minutes must be refused in well under a second. OpenCV's own load of
// the same file beside it where that is safe to try.
// Run by hand: build/bench/cascade_load [folder [case]] (--help says more).
#include "BestOfThree.h"
#include "bench/BenchArguments.h"

#include "detection/Detection.h"
#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"
#include "formats/cascade/testing/CascadeSamples.h"

#include <opencv2/objdetect.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace cascade;
using namespace detection;

namespace {

using L = CascadeLimits;

// Two chain cascades one after the other, the second's features after the first's.
CascadeModel joined(CascadeModel first, const CascadeModel& second)
{
    const int offset = static_cast<int>(first.haarFeatures.size());
    first.haarFeatures.insert(first.haarFeatures.end(), second.haarFeatures.begin(), second.haarFeatures.end());
    for (Stage stage : second.stages) {
        for (WeakTree& tree : stage.trees)
            for (TreeNode& node : tree.nodes)
                node.featureIndex += offset;
        first.stages.push_back(std::move(stage));
    }
    return first;
}

// 1,000 stages of 20 trees (20,000 in all), half stumps and half chains of four nodes (50,000
// nodes in all), each node on a feature of its own (50,000 features): every total at its limit.
CascadeModel largestAllowed()
{
    return joined(samples::chainCascade(L::kStages / 2, L::kWeakClassifiers / L::kStages, 1),
                  samples::chainCascade(L::kStages / 2, L::kWeakClassifiers / L::kStages, 4));
}

// `stages` stumps on one feature.
CascadeModel stumpsOnOneFeature(std::size_t stages)
{
    CascadeModel model = samples::chainCascade(1, 1);
    model.stages.resize(stages, model.stages[0]);
    return model;
}

struct Case {
    const char* name;
    std::function<std::string()> text;
    bool opencvToo; // OpenCV's own load is safe and quick enough to time beside ours
};

// The file each case is written to in the work folder, removed at the end.
constexpr const char* kCascadeFile = "cascade_load.xml";

void run(const fs::path& folder, const Case& c)
{
    const std::string text = c.text();
    const fs::path path = folder / kCascadeFile;
    std::ofstream(path, std::ios::binary) << text;
    CascadeLoad load;
    const double ours = bestOfThreeSeconds([&] {
        cv::CascadeClassifier classifier;
        load = loadCascade(classifier, QString::fromStdString(path.string()));
    });
    char opencvs[32] = "-";
    if (c.opencvToo)
        std::snprintf(opencvs, sizeof opencvs, "%8.3f", bestOfThreeSeconds([&] {
                          cv::CascadeClassifier classifier;
                          classifier.load(path.string());
                      }));
    std::printf("%-44s %8.1f MB %8.3f s  OpenCV %8s s  %s\n", c.name, static_cast<double>(text.size()) / 1e6, ours,
                opencvs, load.loaded() ? "loaded" : load.message.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{
        "cascade_load",
        "Times detection's load of Debian's cascades, of the largest cascades the limits allow and of files past "
        "the limits (up to 140 MB each), best of three, with OpenCV's own load beside it where that is safe.",
        {bench::Argument::text("folder",
                               "where each case's file, " + std::string(kCascadeFile) +
                                   ", is written and removed at the end",
                               "a fresh temporary folder, removed at the end; \"\" for one, to give a case alone"),
         bench::Argument::text("case", "only the cases whose name holds this text", "every case")}};
    const bench::FolderStart setUp = bench::startInFolder(usage, argc, argv);
    if (setUp.exitCode)
        return *setUp.exitCode;
    const fs::path folder = setUp.folder();
    const std::string only = setUp.arguments.text(1);
    const auto debian = [](const char* name) {
        return [name] {
            std::ifstream in(std::string(VORANDEL_OPENCV_DATA_DIR "/haarcascades/") + name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
    };
    const auto current = [](CascadeModel (*make)()) { return [make] { return currentLayoutXml(make()); }; };
    const Case cases[] = {
        {"Debian frontalface_default", debian("haarcascade_frontalface_default.xml"), true},
        {"Debian frontalface_alt_tree (the largest)", debian("haarcascade_frontalface_alt_tree.xml"), true},
        {"Debian licence plate (older layout)", debian("haarcascade_licence_plate_rus_16stages.xml"), true},
        {"largest allowed", current(largestAllowed), true},
        {"largest allowed, older layout", [] { return samples::olderLayoutXml(largestAllowed()); }, true},
        {"largest allowed, last leaf not a number",
         [] {
             std::string text = currentLayoutXml(largestAllowed());
             const auto leaves = text.rfind("</leafValues>");
             return text.replace(text.rfind(' ', leaves) + 1, leaves - text.rfind(' ', leaves) - 1, "nan");
         },
         false},
        {"one node past the limit in all",
         [] {
             CascadeModel model = largestAllowed();
             model.stages.back().trees.back().nodes.back().left = 4;
             model.stages.back().trees.back().nodes.push_back({-5, -4, 0, 0.f, {}});
             model.stages.back().trees.back().leaves.push_back(0.5f);
             return currentLayoutXml(model);
         },
         false},
        {"one weak classifier past the limit in all", [] { return currentLayoutXml(samples::chainCascade(20, 1001)); },
         false},
        {"nested 30,000 levels", [] { return samples::nestedXml(30000); }, false},
        {"nested 1,000,000 levels", [] { return samples::nestedXml(1000000); }, false},
        {"10,000 stages", [] { return currentLayoutXml(stumpsOnOneFeature(10000)); }, true},
        {"100,000 stages", [] { return currentLayoutXml(stumpsOnOneFeature(100000)); }, false},
        {"1,000,000 stages", [] { return currentLayoutXml(stumpsOnOneFeature(1000000)); }, false},
        // The smallest text a stage can have: a million stages in 140 MB.
        {"1,000,000 stages, compact",
         [] {
             std::string xml = currentLayoutXml(samples::chainCascade(1, 1));
             const std::string stage = "<_><stageThreshold>-1</stageThreshold><weakClassifiers><_><internalNodes>0 -1 0 "
                                       "0</internalNodes><leafValues>-1 1</leafValues></_></weakClassifiers></_>";
             std::string stages;
             stages.reserve(stage.size() * 1000000);
             for (int i = 0; i < 1000000; ++i)
                 stages += stage;
             return xml.insert(xml.find("</stages>"), stages);
         },
         false},
        {"100,000 stages, older layout", [] { return samples::olderLayoutXml(stumpsOnOneFeature(100000)); }, false},
        {"2,000,000 elements",
         [] {
             std::string xml = "<?xml version=\"1.0\"?>\n<opencv_storage><cascade>";
             for (int i = 0; i < 2000000; ++i)
                 xml += "<_/>";
             return xml + "</cascade></opencv_storage>\n";
         },
         false},
    };
    std::printf("%-44s %11s %10s  %17s  %s\n", "file", "size", "ours", "", "outcome");
    for (const Case& c : cases)
        if (std::string(c.name).find(only) != std::string::npos)
            run(folder, c);
    // A folder that was named is the user's: only the benchmark's own file goes.
    std::error_code ignored;
    fs::remove(folder / kCascadeFile, ignored);
    return 0;
}
