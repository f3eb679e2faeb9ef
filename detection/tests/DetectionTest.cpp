// The detection call against OpenCV itself, on Debian's cascades and the drawn face.
#include "detection/Detection.h"
#include "detection/Marking.h"
#include "detection/testing/Samples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include <sys/stat.h>

using namespace detection;

namespace {

// Joins the data-folder macro and a relative name. The macro is a string literal, so `"/"` is
// pasted onto it at compile time. A relative name such as "lbpcascades/lbpcascade_frontalface.xml"
// becomes a full path under that folder.
QString cascadePath(const char* relative)
{
    return QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/") + QString::fromLatin1(relative);
}

// Tests pick files by position: [0] is the default Haar face cascade, [2] the LBP face cascade and
// [3] the eye cascade. Reordering this list changes which file each test loads.
const char* const kCascades[] = {
    "haarcascades/haarcascade_frontalface_default.xml",
    "haarcascades/haarcascade_frontalface_alt2.xml",
    "lbpcascades/lbpcascade_frontalface.xml",
    "haarcascades/haarcascade_eye.xml",
};
const char* const kFaceCascades[] = {kCascades[0], kCascades[1], kCascades[2]};

using Hit = std::tuple<int, int, int, int, double>;

// Turns each rectangle and its weight into one tuple and sorts the list, so two detectors' hits
// compare equal whatever order they come in. Tuples sort by x, then y, width, height and weight.
// Weights are compared exactly. `weights.at(i)` throws if there are fewer weights than rectangles,
// so such a mismatch cannot pass silently.
std::vector<Hit> sortedHits(const std::vector<cv::Rect>& rects, const std::vector<double>& weights)
{
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < rects.size(); ++i)
        hits.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height, weights.at(i));
    std::sort(hits.begin(), hits.end());
    return hits;
}

struct Views {
    cv::Mat small;
    cv::Mat large;
};
// The same drawn face at 320x240 and at 640x480, so each check runs on two scales of one picture.
Views faceViews()
{
    const cv::Mat face = samples::drawnFace();
    return {samples::viewOf(face, {320, 240}), samples::viewOf(face, {640, 480})};
}

} // namespace

// For every cascade, view and parameter pair, the project's load and detect must give the same
// hits as a cv::CascadeClassifier built straight from the file.
TEST(DetectionCall, EqualsOpenCvsOwnCallOnBothViews)
{
    const Views views = faceViews();
    // A neighbour count of 0 keeps every raw hit without grouping, which is the strictest
    // comparison.
    const struct {
        double scaleFactor;
        int neighbours;
    } parameters[] = {{1.05, 2}, {1.1, 3}, {1.1, 0}};

    for (const char* file : kCascades) {
        cv::CascadeClassifier ours;
        ASSERT_TRUE(loadCascade(ours, cascadePath(file)).loaded()) << file;
        cv::CascadeClassifier reference(cascadePath(file).toStdString());
        ASSERT_FALSE(reference.empty()) << file;
        // One Detections is reused across all iterations. This only works because detectObjects
        // replaces its lists rather than adding to them.
        Detections detections;
        for (const cv::Mat* view : {&views.small, &views.large}) {
            cv::Mat grey;
            ASSERT_TRUE(makeGrey(*view, grey));
            ASSERT_EQ(grey.type(), CV_8UC1);
            for (const auto& p : parameters) {
                ASSERT_TRUE(detectObjects(ours, grey, p.scaleFactor, p.neighbours, detections));
                ASSERT_EQ(detections.rejectLevels.size(), detections.size());

                // The reference grey comes from cvtColor BGR2GRAY. Equal hits therefore also show
                // that makeGrey gives the same grey image for a colour frame.
                cv::Mat referenceGrey;
                cv::cvtColor(*view, referenceGrey, cv::COLOR_BGR2GRAY);
                std::vector<cv::Rect> rects;
                std::vector<int> levels;
                std::vector<double> weights;
                // The final `true` asks OpenCV for reject levels and level weights. Flags 0 and
                // empty sizes set no limits on window size.
                reference.detectMultiScale(referenceGrey, rects, levels, weights, p.scaleFactor, p.neighbours, 0,
                                           cv::Size(), cv::Size(), true);
                EXPECT_EQ(sortedHits(detections.rectangles, detections.levelWeights), sortedHits(rects, weights))
                    << file << " " << view->cols << " at " << p.scaleFactor << "/" << p.neighbours;
            }
        }
    }
}

// With 1.1 and 3 neighbours, each face cascade must find exactly one face on both views.
TEST(DetectionCall, FrontalFaceCascadesFindTheDrawnFaceOnce)
{
    const Views views = faceViews();
    for (const char* file : kFaceCascades) {
        cv::CascadeClassifier classifier;
        ASSERT_TRUE(loadCascade(classifier, cascadePath(file)).loaded());
        for (const cv::Mat* view : {&views.small, &views.large}) {
            cv::Mat grey;
            ASSERT_TRUE(makeGrey(*view, grey));
            Detections detections;
            ASSERT_TRUE(detectObjects(classifier, grey, 1.1, 3, detections));
            ASSERT_EQ(detections.size(), 1u) << file << " on " << view->cols;
            // The face is where it was drawn: its centre lies inside the detection.
            const double scale = view->cols / 320.0;
            EXPECT_TRUE(detections.rectangles[0].contains(cv::Point(int(160 * scale), int(120 * scale)))) << file;
        }
    }
}

// Raw eye hits (0 neighbours) from both views are pooled. Their level weights must fall into three
// different confidence bands.
TEST(DetectionCall, EyeCascadeRawHitsCoverAllThreeBands)
{
    const Views views = faceViews();
    cv::CascadeClassifier eyes;
    ASSERT_TRUE(loadCascade(eyes, cascadePath(kCascades[3])).loaded());
    std::set<ConfidenceBand> bands;
    for (const cv::Mat* view : {&views.small, &views.large}) {
        cv::Mat grey;
        ASSERT_TRUE(makeGrey(*view, grey));
        Detections detections;
        ASSERT_TRUE(detectObjects(eyes, grey, 1.1, 0, detections));
        for (double w : detections.levelWeights)
            bands.insert(confidenceBand(w));
    }
    EXPECT_EQ(bands.size(), 3u);
}

// A second call on the same Detections must still hold one hit, not two. A flat grey frame then
// empties both the rectangles and the level weights.
TEST(DetectionCall, ListsAreReplacedNotAppended)
{
    const Views views = faceViews();
    cv::CascadeClassifier classifier;
    ASSERT_TRUE(loadCascade(classifier, cascadePath(kFaceCascades[0])).loaded());
    cv::Mat grey;
    ASSERT_TRUE(makeGrey(views.small, grey));
    Detections detections;
    ASSERT_TRUE(detectObjects(classifier, grey, 1.1, 3, detections));
    ASSERT_TRUE(detectObjects(classifier, grey, 1.1, 3, detections));
    EXPECT_EQ(detections.size(), 1u);
    const cv::Mat blank(240, 320, CV_8UC1, cv::Scalar(128));
    ASSERT_TRUE(detectObjects(classifier, blank, 1.1, 3, detections));
    EXPECT_EQ(detections.size(), 0u);
    EXPECT_TRUE(detections.levelWeights.empty());
}

// Every file here fails to load. Missing files, empty files and folders must be NotLoaded. The
// other cases may be NotLoaded or Unparsable, but Unparsable must carry a message. In every case,
// detecting with the classifier left behind gives EmptyCascade and no rectangles.
TEST(CascadeRule, OutcomesOfBadFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file closes when the QFile leaves the lambda, so the bytes are on disk before the load.
    // The path is returned even if the open failed.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const struct {
        QString path;
        bool mayBeUnparsable; // OpenCV decides whether it reports "not a cascade" or a parse error
    } cases[] = {
        {folder.filePath("missing.xml"), false},
        {write("empty.xml", ""), false},
        {folder.path(), false},
        {write("text.xml", "this is not xml at all\n"), true},
        {write("broken.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade><stageType>BOO"), true},
        {write("other.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<answer>42</answer>\n</opencv_storage>\n"),
         true},
        {write("binary.xml", QByteArray("\x00\xff\xfe\x01\x02", 5)), true},
    };
    const Views views = faceViews();
    cv::Mat grey;
    ASSERT_TRUE(makeGrey(views.small, grey));
    for (const auto& c : cases) {
        cv::CascadeClassifier classifier;
        const CascadeLoad load = loadCascade(classifier, c.path);
        EXPECT_FALSE(load.loaded()) << c.path.toStdString();
        // Only files that can be neither read nor parsed are held to NotLoaded.
        if (!c.mayBeUnparsable) {
            EXPECT_EQ(load.status, CascadeLoad::Status::NotLoaded) << c.path.toStdString();
        }
        if (load.status == CascadeLoad::Status::Unparsable) {
            EXPECT_FALSE(load.message.empty());
        }
        Detections detections;
        const Outcome outcome = detectObjects(classifier, grey, 1.1, 3, detections);
        EXPECT_EQ(outcome.status, Outcome::Status::EmptyCascade) << c.path.toStdString();
        EXPECT_TRUE(detections.rectangles.empty());
    }
}

// An attribute cut off mid-tag is Unparsable, with a message, and leaves nothing loaded.
TEST(CascadeRule, UnparsableXmlIsReportedWithOpenCvsMessage)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("broken.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n<stageType>BOOST</stageType>\n<oops attr=\n");
    file.close();
    cv::CascadeClassifier classifier;
    const CascadeLoad load = loadCascade(classifier, file.fileName());
    EXPECT_EQ(load.status, CascadeLoad::Status::Unparsable);
    EXPECT_FALSE(load.message.empty());
    EXPECT_TRUE(classifier.empty());
}

// Cuts the LBP cascade at a tenth of its size times `part`, plus `part` bytes. For example, a
// 1000-byte file at part 3 keeps 303 bytes. Every cut must be Unparsable, not merely NotLoaded,
// and the classifier must stay empty.
TEST(CascadeRule, TruncatedCascadesNeverLoadNorCrash)
{
    QFile original(cascadePath(kFaceCascades[2]));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    QTemporaryDir folder;
    for (int part = 1; part < 10; ++part) {
        QFile cut(folder.filePath(QString("cut%1.xml").arg(part)));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(whole.size() * part / 10 + part));
        cut.close();
        cv::CascadeClassifier classifier;
        EXPECT_EQ(loadCascade(classifier, cut.fileName()).status, CascadeLoad::Status::Unparsable) << part;
        EXPECT_TRUE(classifier.empty());
    }
}

TEST(CascadeRule, ALoadThatThrowsHalfWayLeavesNoHalfLoadedCascade)
{
    // Well-formed XML whose first feature rectangle holds words: OpenCV throws after it has
    // read the stages, and its classifier would then look loaded.
    QFile original(cascadePath(kFaceCascades[0]));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    // Finds the first `<rects>` after `<features>`. indexOf gives -1 when a tag is absent, which
    // the next two asserts catch.
    const qsizetype rects = text.indexOf("<rects>", text.indexOf("<features>"));
    const qsizetype rectsEnd = text.indexOf("</rects>", rects);
    ASSERT_GT(rects, 0);
    ASSERT_GT(rectsEnd, rects);
    // Replaces everything up to, but not including, `</rects>`, so the closing tag stays and the
    // XML remains well-formed.
    text.replace(rects, rectsEnd - rects, "<rects><_>a b c d e</_>");
    QTemporaryDir folder;
    QFile damaged(folder.filePath("damaged.xml"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(text);
    damaged.close();

    cv::CascadeClassifier classifier;
    ASSERT_TRUE(loadCascade(classifier, cascadePath(kFaceCascades[0])).loaded()); // it held a cascade before
    // The failed reload must leave the classifier empty. Neither the cascade loaded just before
    // nor a partly read one may remain.
    const CascadeLoad load = loadCascade(classifier, damaged.fileName());
    EXPECT_EQ(load.status, CascadeLoad::Status::Unparsable);
    EXPECT_FALSE(load.message.empty());
    EXPECT_TRUE(classifier.empty());
    Detections detections;
    EXPECT_EQ(detectObjects(classifier, cv::Mat(240, 320, CV_8UC1, cv::Scalar(128)), 1.1, 3, detections).status,
              Outcome::Status::EmptyCascade);
}

// What OpenCV's loader and detector take on trust never reaches them: each of these crashed the
// worker or read garbage. A damaged copy of a Debian cascade must not load, and detection on
// the empty classifier that is left is an orderly "empty cascade".
struct DamagedCascade {
    // Fields: the test name, the cascade file to damage, an edit that returns false when its
    // pattern is not found, and the text the load's message must contain.
    const char* name;
    const char* cascade;
    std::function<bool(std::string&)> damage;
    const char* reason;
};

class CascadeStructure : public ::testing::TestWithParam<DamagedCascade> {};

// Replaces the first match of `pattern` in `text`; false when there is none.
bool replaceFirst(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // Searches for the first match, then runs regex_replace on that matched text alone, so `$1`
    // groups work. The result is spliced back at the match's position. Example: "<internalNodes>\n
    // 0 -1 5 " with the NodesNotWhole pattern becomes "<internalNodes>0 5 ", one value short.
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return false;
    text.replace(static_cast<std::size_t>(match.position(0)), static_cast<std::size_t>(match.length(0)),
                 std::regex_replace(match.str(0), std::regex(pattern), replacement));
    return true;
}

TEST_P(CascadeStructure, DamagedStructureDoesNotLoadAndDetectsNothing)
{
    QFile original(cascadePath(GetParam().cascade));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    std::string text = original.readAll().toStdString();
    // If a cascade file changes so that a pattern no longer matches, the test fails here instead
    // of loading an undamaged file.
    ASSERT_TRUE(GetParam().damage(text));
    QTemporaryDir folder;
    QFile damaged(folder.filePath("damaged.xml"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Writes with an explicit length, so the zero byte placed by ZeroByteInTheDeclaration is
    // written rather than ending the text.
    damaged.write(text.data(), static_cast<qint64>(text.size()));
    damaged.close();

    cv::CascadeClassifier classifier;
    const CascadeLoad load = loadCascade(classifier, damaged.fileName());
    EXPECT_FALSE(load.loaded());
    EXPECT_NE(load.message.find(GetParam().reason), std::string::npos) << load.message;
    EXPECT_TRUE(classifier.empty());
    Detections detections;
    EXPECT_EQ(detectObjects(classifier, cv::Mat(240, 320, CV_8UC1, cv::Scalar(128)), 1.1, 3, detections).status,
              Outcome::Status::EmptyCascade);
}

// Each case damages one value in the first matching place: a node's feature index, its first
// value, the node count, the first rectangle's x, or the stageType tag. The last case builds its
// string with an explicit length of 9 so that it keeps its zero byte.
INSTANTIATE_TEST_SUITE_P(
    CascadeRule, CascadeStructure,
    ::testing::Values(
        DamagedCascade{"FeatureIndexFarOutOfRange", kCascades[0],
                       [](std::string& t) { return replaceFirst(t, R"(<internalNodes>\s*0 -1 \d+ )", "<internalNodes>0 -1 2000000000 "); },
                       "uses feature 2000000000"},
        DamagedCascade{"FeatureIndexJustOutOfRange", kCascades[0],
                       [](std::string& t) { return replaceFirst(t, R"(<internalNodes>\s*0 -1 \d+ )", "<internalNodes>0 -1 2913 "); },
                       "uses feature 2913"},
        DamagedCascade{"NegativeFeatureIndex", kCascades[2],
                       [](std::string& t) { return replaceFirst(t, R"(<internalNodes>\s*0 -1 \d+ )", "<internalNodes>0 -1 -7 "); },
                       "uses feature -7"},
        DamagedCascade{"ChildOutOfRange", kCascades[0],
                       [](std::string& t) { return replaceFirst(t, R"(<internalNodes>\s*0 -1 )", "<internalNodes>9 -1 "); },
                       "points to node 9"},
        DamagedCascade{"NodesNotWhole", kCascades[0],
                       [](std::string& t) { return replaceFirst(t, R"(<internalNodes>\s*0 -1 (\d+) )", "<internalNodes>0 $1 "); },
                       "not a multiple of 4"},
        DamagedCascade{"RectangleOutsideTheWindow", kCascades[0],
                       [](std::string& t) { return replaceFirst(t, R"(<rects>\s*<_>\s*\d+ )", "<rects><_>60 "); },
                       "not inside"},
        DamagedCascade{"NeitherLayout", kCascades[0],
                       [](std::string& t) { return replaceFirst(t, R"(<stageType>BOOST</stageType>)", ""); },
                       "neither the current layout's stageType nor the older layout's size"},
        DamagedCascade{"ZeroByteInTheDeclaration", kCascades[2],
                       [](std::string& t) { return replaceFirst(t, R"(version=)", std::string("ver\0sion=", 9)); },
                       "zero byte"}),
    [](const ::testing::TestParamInfo<DamagedCascade>& info) { return std::string(info.param.name); });

// The suite's cascades are XML: YAML and JSON never reach OpenCV's parsers, which abort the
// process or loop for ever on some of them. A named pipe never blocks the load.
TEST(CascadeRule, YamlJsonAndPipesNeverReachOpenCv)
{
    QTemporaryDir folder;
    const auto write = [&](const char* name, const std::string& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return file.fileName();
    };
    const QString yaml = write("cascade.yml", "%YAML:1.0\n---\ncascade:\n   stageType: BOOST\n   featureType: HAAR\n"
                                              "   height: 24\n   width: 24\n   stages: [ ");
    const QString json = write("cascade.json", "{ \"cascade\": { \"stageType\": \"BOOST\", [[[[");
    const QString pipe = folder.filePath("pipe.xml");
    // Creates a named pipe readable and writable by the owner. A blocking open for reading waits
    // for a writer, so a load that opened it would hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {yaml, json, pipe}) {
        cv::CascadeClassifier classifier;
        const CascadeLoad load = loadCascade(classifier, path);
        EXPECT_FALSE(load.loaded()) << path.toStdString();
        EXPECT_TRUE(classifier.empty());
    }
    cv::CascadeClassifier classifier;
    // A YAML file is refused with exactly this sentence.
    EXPECT_EQ(loadCascade(classifier, yaml).message, "The file is not XML.");
}

// Every cascade OpenCV loads loads here too, in either layout.
TEST(CascadeRule, EveryDebianCascadeLoadsAsOpenCvLoadsIt)
{
    // Counts files without `<stageType>`, that is, files in the older layout. At least one must
    // exist so that both layouts are exercised.
    int older = 0;
    for (const char* folder : {"haarcascades", "lbpcascades"}) {
        const QDir dir(QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/") + folder);
        for (const QString& name : dir.entryList({"*.xml"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            older += file.readAll().contains("<stageType>") ? 0 : 1;
            cv::CascadeClassifier opencvs;
            // OpenCV's own load must succeed first, so a file OpenCV rejects fails the test
            // instead of excusing the project's loader.
            ASSERT_TRUE(opencvs.load(dir.filePath(name).toStdString())) << name.toStdString();
            cv::CascadeClassifier classifier;
            const CascadeLoad load = loadCascade(classifier, dir.filePath(name));
            EXPECT_TRUE(load.loaded()) << name.toStdString() << ": " << load.message;
        }
    }
    EXPECT_GE(older, 1) << "the licence-plate cascade has the older layout";
}

TEST(CascadeRule, NonAsciiPathLoads)
{
    QTemporaryDir folder;
    // A folder name with non-ASCII letters, holding a copy of the LBP cascade.
    const QString path = folder.filePath(QStringLiteral("Gesichter \u00e4\u00f6\u00fc/faces.xml"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(QFile::copy(cascadePath(kFaceCascades[2]), path));
    cv::CascadeClassifier classifier;
    EXPECT_TRUE(loadCascade(classifier, path).loaded());
}

TEST(DetectionCall, BadImagesFailWithoutThrowing)
{
    cv::CascadeClassifier classifier;
    ASSERT_TRUE(loadCascade(classifier, cascadePath(kFaceCascades[0])).loaded());
    Detections detections;
    // An empty image has nothing to find.
    detections.rectangles.assign(3, cv::Rect());
    EXPECT_TRUE(detectObjects(classifier, cv::Mat(), 1.1, 3, detections));
    EXPECT_EQ(detections.size(), 0u);
    const cv::Mat grey(240, 320, CV_8UC1, cv::Scalar(1));
    // A scale factor of 1 or less is refused by OpenCV.
    const Outcome refused = detectObjects(classifier, grey, 1.0, 3, detections);
    EXPECT_EQ(refused.status, Outcome::Status::Failed);
    EXPECT_FALSE(refused.message.empty());

    cv::Mat out;
    // makeGrey refuses an empty image and a 2-channel one.
    EXPECT_FALSE(makeGrey(cv::Mat(), out));
    EXPECT_FALSE(makeGrey(cv::Mat(10, 10, CV_8UC2), out));
}
