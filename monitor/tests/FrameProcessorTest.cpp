// One camera frame: detection on the full frame, marks that stay visible in the view, the
// datagrams, the snapshot, and the recording with its caption.
#include "detection/Marking.h"
#include "detection/testing/Samples.h"
#include "monitor/core/CameraFrameProcessor.h"
#include "monitor/core/Datagrams.h"
#include "monitor/core/Snapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

using monitor::CameraFrameProcessor;
using monitor::CameraRecord;
using monitor::FrameResult;
using monitor::RecordingState;

namespace {

// Every caption and recording name uses this moment. Two recordings started in one test therefore
// share a stamp, and the second one gets " (2)".
const QDateTime kMay1 = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7));
// The cascade path is built from a compile-time define. faceCascade loads it once, for all tests.
const std::string kFaceCascade = VORANDEL_OPENCV_DATA_DIR "/haarcascades/haarcascade_frontalface_default.xml";

// A datagram sink that keeps what it is given.
class FakeSink : public monitor::DatagramSink {
public:
    struct Detection {
        int number;
        QString name;
        cv::Rect rect;
        double weight;
    };
    void sendDetection(int number, const QString& name, const cv::Rect& r, double weight) override
    {
        detections.push_back({number, name, r, weight});
    }
    void sendSnapshot(int number, const QString& name, const QByteArray& png) override
    {
        snapshots.push_back({number, name, png});
    }
    struct Snapshot {
        int number;
        QString name;
        QByteArray png;
    };
    std::vector<Detection> detections;
    std::vector<Snapshot> snapshots;
};

// The drawn face scaled by `scale` and centred on a grey canvas of `size`.
cv::Mat faceFrame(double scale, cv::Size size)
{
    cv::Mat face;
    cv::resize(detection::samples::drawnFace(), face, cv::Size(), scale, scale, cv::INTER_LINEAR);
    cv::Mat canvas(size, CV_8UC3, cv::Scalar::all(128));
    face.copyTo(canvas(cv::Rect((size.width - face.cols) / 2, (size.height - face.rows) / 2, face.cols, face.rows)));
    return canvas;
}

// A function-local static: the cascade is loaded on first use and shared by every processor and by
// directDetections.
cv::CascadeClassifier& faceCascade()
{
    static cv::CascadeClassifier classifier(kFaceCascade);
    return classifier;
}

// Scale 1.2 and 3 neighbours match the arguments the tests pass to directDetections, so the
// processor's results can be compared with the detector's own.
CameraRecord settings(bool udp = true)
{
    CameraRecord record;
    record.setCameraName(QStringLiteral("Door"));
    record.setCameraNumber(0);
    record.setScaleFactor(1.2);
    record.setMinNeighbours(3);
    record.setUdp(udp);
    return record;
}

// Calls the weights overload with outputRejectLevels true, flags 0 and no size limits. Only the
// rectangles are returned, in full-frame coordinates.
std::vector<cv::Rect> directDetections(const cv::Mat& frame, double scale, int neighbours)
{
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Rect> rects;
    std::vector<int> levels;
    std::vector<double> weights;
    faceCascade().detectMultiScale(grey, rects, levels, weights, scale, neighbours, 0, cv::Size(), cv::Size(), true);
    return rects;
}

// Compares the two lists without regard to order. Equal duplicates collapse into one entry.
std::set<std::tuple<int, int, int, int>> asSet(const std::vector<cv::Rect>& rects)
{
    std::set<std::tuple<int, int, int, int>> out;
    for (const cv::Rect& r : rects)
        out.insert({r.x, r.y, r.width, r.height});
    return out;
}

monitor::Clock fixedClock() { return [] { return kMay1; }; }

// By default there is no recorder factory, and the frame rate is 30.
CameraFrameProcessor processorFor(FakeSink& sink, monitor::RecorderFactory recorders = {}, int frameRate = 30)
{
    return CameraFrameProcessor(faceCascade(), &sink, std::move(recorders), fixedClock(), frameRate);
}

struct SizeCase {
    const char* name;
    double scale;
    cv::Size size;
};
// Each scale is picked for its canvas: 0.5 for the smallest, up to 4.5 for 1920 x 1080. The three
// larger sizes exceed the 320 x 240 view and take the mapped-mark branch of
// MarksStayVisibleInTheView.
const SizeCase kSizes[] = {{"Small160", 0.5, {160, 120}},   {"View320", 1.0, {320, 240}},
                           {"VGA640", 2.0, {640, 480}},     {"HD1280", 3.0, {1280, 720}},
                           {"FullHD1920", 4.5, {1920, 1080}}};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class FrameSizes : public ::testing::TestWithParam<SizeCase> {};

// The sink must receive exactly what the cascade finds on the full frame, at any frame size. The
// view is always 320 x 240 with four channels.
TEST_P(FrameSizes, DetectionsAreOpenCvsOwnInFullFramePixels)
{
    ASSERT_FALSE(faceCascade().empty());
    const cv::Mat frame = faceFrame(GetParam().scale, GetParam().size);
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink);
    const FrameResult result = processor.process(frame, settings());
    ASSERT_EQ(result.status, FrameResult::Status::Ok) << result.message;
    const std::vector<cv::Rect> expected = directDetections(frame, 1.2, 3);
    ASSERT_EQ(expected.size(), 1u) << "the drawn face must be found";
    std::vector<cv::Rect> sent;
    for (const auto& d : sink.detections) {
        sent.push_back(d.rect);
        EXPECT_EQ(d.number, 0);
        EXPECT_EQ(d.name, QStringLiteral("Door"));
    }
    EXPECT_EQ(asSet(sent), asSet(expected));
    EXPECT_EQ(processor.view().size(), cv::Size(320, 240));
    EXPECT_EQ(processor.view().type(), CV_8UC4);
}

// Whether the view shows the mark's edges in white along their whole length (the dot, near
// the bottom-right corner, aside).
void expectWhiteEdges(const cv::Mat& view, const cv::Rect& mark)
{
    const auto white = [&](int x, int y) {
        const cv::Vec4b p = view.at<cv::Vec4b>(y, x);
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    const int right = mark.x + mark.width - 1, bottom = mark.y + mark.height - 1;
    for (int x = mark.x; x <= right - 8; ++x) {
        EXPECT_TRUE(white(x, mark.y)) << "top edge at " << x;
        EXPECT_TRUE(white(x, bottom)) << "bottom edge at " << x;
    }
    for (int y = mark.y; y <= bottom - 8; ++y) {
        EXPECT_TRUE(white(mark.x, y)) << "left edge at " << y;
        EXPECT_TRUE(white(right, y)) << "right edge at " << y;
    }
}

TEST_P(FrameSizes, MarksStayVisibleInTheView)
{
    const SizeCase& c = GetParam();
    const cv::Mat frame = faceFrame(c.scale, c.size);
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink);
    ASSERT_EQ(processor.process(frame, settings()).status, FrameResult::Status::Ok);
    ASSERT_EQ(sink.detections.size(), 1u);
    const cv::Rect found = sink.detections[0].rect;
    if (frame.cols > 320 || frame.rows > 240) {
        // Each corner is scaled and rounded on its own, and the width is the difference of the
        // rounded corners. For example, at 1280 x 720, sx is 0.25, so x 500 and a right end of 700
        // map to 125 and 175, giving width 50.
        const double sx = 320.0 / frame.cols, sy = 240.0 / frame.rows;
        const int left = int(std::lround(found.x * sx)), top = int(std::lround(found.y * sy));
        const cv::Rect mark(left, top, int(std::lround((found.x + found.width) * sx)) - left,
                            int(std::lround((found.y + found.height) * sy)) - top);
        expectWhiteEdges(processor.view(), mark);
    } else {
        // Up to the view's size nothing is lost: exactly the order of marking the full frame
        // (four channels), then resizing.
        cv::Mat full;
        // Marks are drawn on the full four-channel frame before the 320 x 240 resize, and the view
        // must equal this exactly.
        cv::cvtColor(frame, full, cv::COLOR_BGR2BGRA);
        detection::drawDetectionMarks(full, found, sink.detections[0].weight, detection::rectangleColour(true),
                                      detection::DotStyle::Inside);
        cv::Mat expected, expectedBgr, viewBgr;
        cv::resize(full, expected, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(expected, expectedBgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(processor.view(), viewBgr, cv::COLOR_BGRA2BGR);
        // Below the red "UDP" label, which the view has and the marked frame has not.
        const cv::Rect belowLabel(0, 20, 320, 220);
        EXPECT_EQ(cv::norm(viewBgr(belowLabel), expectedBgr(belowLabel), cv::NORM_INF), 0.0);
    }
}

// Each instance is named after its size case, for example Sizes/FrameSizes.VGA640.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameSizes, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(FrameProcessor, TheViewIsTheFrameResizedWhereNothingIsMarked)
{
    const cv::Mat frame = faceFrame(3.0, {1280, 720});
    FakeSink sink;
    CameraFrameProcessor processor(faceCascade(), &sink, {}, fixedClock(), 30);
    CameraRecord quiet = settings(false);
    // A threshold of 1000 neighbours leaves no detection, and UDP is off, so there is no label.
    // The whole view, top rows included, must equal the plain resize.
    quiet.setMinNeighbours(1000); // nothing survives the grouping
    ASSERT_EQ(processor.process(frame, quiet).status, FrameResult::Status::Ok);
    cv::Mat expected, viewBgr;
    cv::resize(frame, expected, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(processor.view(), viewBgr, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(cv::norm(viewBgr, expected, cv::NORM_INF), 0.0);
}

TEST(FrameProcessor, RoiColourZeroIsWhiteAnyOtherBlack)
{
    const cv::Mat frame = faceFrame(1.0, {320, 240});
    // Colour 0 draws a white mark; 1 and 7 both draw black. The pixel checked is the middle of the
    // top edge.
    for (const int roi : {0, 1, 7}) {
        FakeSink sink;
        CameraFrameProcessor processor = processorFor(sink);
        CameraRecord record = settings();
        record.setRoiColour(roi);
        ASSERT_EQ(processor.process(frame, record).status, FrameResult::Status::Ok);
        ASSERT_EQ(sink.detections.size(), 1u);
        const cv::Rect r = sink.detections[0].rect;
        const cv::Vec4b edge = processor.view().at<cv::Vec4b>(r.y, r.x + r.width / 2);
        const int expected = roi == 0 ? 255 : 0;
        EXPECT_EQ(edge[0], expected) << roi;
        EXPECT_EQ(edge[1], expected) << roi;
        EXPECT_EQ(edge[2], expected) << roi;
    }
}

TEST(FrameProcessor, UdpOffSendsNoDetections)
{
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink);
    ASSERT_EQ(processor.process(faceFrame(1.0, {320, 240}), settings(false)).status, FrameResult::Status::Ok);
    EXPECT_TRUE(sink.detections.empty());
    EXPECT_TRUE(sink.snapshots.empty());
}

// Image capture sends a snapshot for each frame even with UDP off and nothing found, while
// detections stay off.
TEST(FrameProcessor, ImageCaptureSendsOneSnapshotPerFrameEvenWithNothingFound)
{
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink);
    CameraRecord record = settings(false);
    record.setImageCapture(true);
    const cv::Mat grey(240, 320, CV_8UC3, cv::Scalar::all(128));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(processor.process(grey, record).status, FrameResult::Status::Ok);
    EXPECT_TRUE(sink.detections.empty());
    ASSERT_EQ(sink.snapshots.size(), 3u);
    EXPECT_EQ(sink.snapshots[0].number, 0);
    EXPECT_EQ(sink.snapshots[0].name, QStringLiteral("Door"));
}

cv::Mat decodePng(const QByteArray& png)
{
    return cv::imdecode(cv::Mat(1, int(png.size()), CV_8UC1, const_cast<char*>(png.data())), cv::IMREAD_UNCHANGED);
}

// The plain processor has UDP and recording off, so its view has no labels. The second processor
// has both on. Its snapshot must still equal the plain one, while its own view shows the labels.
TEST(FrameProcessor, TheSnapshotIsTheMarkedViewWithItsCaptionAndNoLabels)
{
    QTemporaryDir folder;
    const cv::Mat frame = faceFrame(3.0, {1280, 720});
    // The marked view alone (no labels, no recording).
    FakeSink plainSink;
    CameraFrameProcessor plain = processorFor(plainSink);
    ASSERT_EQ(plain.process(frame, settings(false)).status, FrameResult::Status::Ok);
    const QByteArray expected = monitor::encodePng(
        monitor::snapshotPicture(plain.view(), monitor::snapshotCaptionText(QStringLiteral("Door"), 0, kMay1)));

    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink, monitor::openRecording);
    CameraRecord record = settings(true);
    record.setImageCapture(true);
    record.setRecording(true);
    record.setRecordingFolder(folder.path());
    const FrameResult result = processor.process(frame, record);
    ASSERT_EQ(result.status, FrameResult::Status::Ok);
    ASSERT_EQ(sink.snapshots.size(), 1u);
    const cv::Mat snapshot = decodePng(sink.snapshots[0].png);
    EXPECT_EQ(cv::norm(snapshot, decodePng(expected), cv::NORM_INF), 0.0);
    // The view itself has the labels: red in the "REC" and "UDP Image Capture" corner.
    int red = 0;
    for (int y = 5; y <= 15; ++y)
        for (int x = 5; x <= 120; ++x)
            red += processor.view().at<cv::Vec4b>(y, x) == cv::Vec4b(0, 0, 255, 0);
    EXPECT_GT(red, 10);
}

// Counts pure red pixels, whatever their alpha, in the corner where the "REC" label is drawn. The
// tests use 0 to mean no label.
int redPixelsOfRec(const cv::Mat& view)
{
    int red = 0;
    for (int y = 5; y <= 15; ++y)
        for (int x = 5; x <= 30; ++x) {
            const cv::Vec4b p = view.at<cv::Vec4b>(y, x);
            red += p[2] == 255 && p[0] == 0 && p[1] == 0;
        }
    return red;
}

TEST(Recording, CaptionBandSitsAtTheViewsBottomForEverySource)
{
    // The sources are 320, 640, 704 and 960 pixels wide, height times 4/3. Whatever the source,
    // the band must land in rows 234 - text.height to 239 of the view.
    for (const int height : {240, 480, 528, 720}) {
        QTemporaryDir folder;
        const cv::Mat frame(height, height * 4 / 3, CV_8UC3, cv::Scalar::all(128));
        FakeSink sink;
        CameraFrameProcessor processor = processorFor(sink, monitor::openRecording);
        CameraRecord record = settings(false);
        record.setRecording(true);
        record.setRecordingFolder(folder.path());
        ASSERT_EQ(processor.process(frame, record).recording, RecordingState::On) << height;
        const std::string caption = monitor::recordingCaptionText(QStringLiteral("Door"), kMay1);
        ASSERT_EQ(caption, "Door 2024-05-01 14-03-07");
        int baseline = 0;
        const cv::Size text = cv::getTextSize(caption, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
        int white = 0;
        for (int y = 234 - text.height; y <= 239; ++y) {
            // The band's right end lies beyond the text, which is drawn smaller than measured.
            EXPECT_EQ(processor.view().at<cv::Vec4b>(y, text.width + 4)[0], 0) << height << " row " << y;
            for (int x = 5; x <= 5 + text.width; ++x)
                white += processor.view().at<cv::Vec4b>(y, x)[0] == 255;
        }
        EXPECT_GT(white, 20) << height;
        // Two rows above the band, the grey canvas (128) must show, so the band has a top edge.
        EXPECT_EQ(processor.view().at<cv::Vec4b>(234 - text.height - 2, 5)[0], 128) << height; // above the band
        EXPECT_GT(redPixelsOfRec(processor.view()), 5) << height;
    }
}

TEST(Recording, NamesFollowCameraNumberNameAndStamp)
{
    // The number is shown plus one, then the camera name and the stamp, with an .avi extension.
    EXPECT_EQ(monitor::recordingPath(QStringLiteral("/rec"), 0, QStringLiteral("Door"), kMay1),
              QStringLiteral("/rec/Camera 1 Door 2024-05-01 14-03-07.avi"));
    EXPECT_EQ(monitor::recordingPath(QStringLiteral("/rec"), 7, QStringLiteral("X"), kMay1),
              QStringLiteral("/rec/Camera 8 X 2024-05-01 14-03-07.avi"));
}

// Returns -1 if the file cannot be opened. Otherwise it reads to the end, reporting the size of
// the last frame and the rate the container gives.
int frameCountOf(const QString& path, cv::Size* size = nullptr, double* fps = nullptr)
{
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    if (!capture.isOpened())
        return -1;
    if (fps)
        *fps = capture.get(cv::CAP_PROP_FPS);
    int frames = 0;
    cv::Mat frame;
    while (capture.read(frame)) {
        if (size)
            *size = frame.size();
        ++frames;
    }
    return frames;
}

// Five frames at 23 fps, then off. Turning off closes the file, which must then hold five frames
// of the view's 320 x 240 size, not the 640 x 480 source.
TEST(Recording, OnForNFramesThenOffGivesAPlayableFile)
{
    QTemporaryDir folder;
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink, monitor::openRecording, 23);
    CameraRecord record = settings(false);
    record.setRecordingFolder(folder.path());
    record.setRecording(true);
    const cv::Mat frame = faceFrame(2.0, {640, 480});
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(processor.process(frame, record).recording, RecordingState::On);
    record.setRecording(false);
    ASSERT_EQ(processor.process(frame, record).recording, RecordingState::Off);
    const QString path = folder.path() + "/Camera 1 Door 2024-05-01 14-03-07.avi";
    ASSERT_TRUE(QFileInfo::exists(path));
    cv::Size size;
    double fps = 0;
    EXPECT_EQ(frameCountOf(path, &size, &fps), 5);
    EXPECT_EQ(size, cv::Size(320, 240));
    EXPECT_NEAR(fps, 23.0, 0.01);
}

// A frame of a live stream stands for the frames dropped while the one before it was detected:
// the recording keeps the stream's time, at the rate the stream reported when it opened.
TEST(Recording, AFrameIsWrittenOnceForEveryStreamFrameItStandsFor)
{
    // Counts write calls instead of encoding, so the rule of one write for each stream frame can
    // be checked exactly.
    struct CountingRecorder : monitor::FrameRecorder {
        explicit CountingRecorder(int& writes) : m_writes(writes) {}
        bool write(const cv::Mat&) override { return ++m_writes, true; }
        int& m_writes;
    };
    int writes = 0;
    int openedAt = 0;
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(
        sink,
        [&](const QString&, int framesPerSecond) {
            openedAt = framesPerSecond;
            return std::make_unique<CountingRecorder>(writes);
        },
        30);
    // Overrides the 30 given at construction, and openedAt shows the factory receives 12.
    processor.setRecordingFrameRate(12);
    CameraRecord record = settings(false);
    record.setRecordingFolder(QStringLiteral("/recordings"));
    record.setRecording(true);
    const cv::Mat frame = faceFrame(1.0, {320, 240});
    const struct {
        long long streamFrames;
        int written;
    } cases[] = {{1, 1}, {5, 5}, {0, 1}, {1000000, 120}}; // at most ten seconds of the stream
    for (const auto& c : cases) {
        writes = 0;
        ASSERT_EQ(processor.process(frame, record, c.streamFrames).status, FrameResult::Status::Ok);
        EXPECT_EQ(writes, c.written) << c.streamFrames;
    }
    EXPECT_EQ(openedAt, 12);
}

TEST(Recording, OnOffOnInOneSecondGivesASecondName)
{
    QTemporaryDir folder;
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink, monitor::openRecording);
    CameraRecord record = settings(false);
    record.setRecordingFolder(folder.path());
    const cv::Mat frame = faceFrame(1.0, {320, 240});
    // On for three frames, off, then on for two. Since the clock never moves, the second file has
    // the same stamp and takes the " (2)" name.
    for (const bool on : {true, true, true, false, true, true}) {
        record.setRecording(on);
        ASSERT_EQ(processor.process(frame, record).status, FrameResult::Status::Ok);
    }
    const QString first = folder.path() + "/Camera 1 Door 2024-05-01 14-03-07.avi";
    EXPECT_EQ(frameCountOf(first), 3); // complete before the second began
    // Closes the second file so it is complete before it is read.
    processor.closeRecording();
    EXPECT_EQ(frameCountOf(folder.path() + "/Camera 1 Door 2024-05-01 14-03-07 (2).avi"), 2);
}

TEST(Recording, AFolderThatCannotTakeItFailsOnceAndShowsNoRec)
{
    QTemporaryDir base;
    const QString regularFile = base.path() + "/file";
    QFile(regularFile).open(QIODevice::WriteOnly);
    // A missing folder, a regular file, an empty path and a camera name with a slash all fail to
    // record.
    struct Case {
        const char* name;
        QString folder;
        QString cameraName;
    } cases[] = {{"missing", base.path() + "/missing", "Door"},
                 {"file", regularFile, "Door"},
                 {"empty", QString(), "Door"},
                 {"slash in the name", base.path(), "a/b"}};
    for (const Case& c : cases) {
        int opened = 0;
        const monitor::RecorderFactory counting = [&opened](const QString& path, int fps) {
            ++opened;
            return monitor::openRecording(path, fps);
        };
        FakeSink sink;
        CameraFrameProcessor processor = processorFor(sink, counting);
        CameraRecord record = settings(false);
        record.setCameraName(c.cameraName);
        record.setRecordingFolder(c.folder);
        record.setRecording(true);
        int failedReports = 0;
        for (int i = 0; i < 4; ++i) {
            const FrameResult result = processor.process(faceFrame(1.0, {320, 240}), record);
            ASSERT_EQ(result.status, FrameResult::Status::Ok) << c.name;
            EXPECT_EQ(result.recording, RecordingState::Failed) << c.name;
            // Only the first of the four frames reports the failure. The factory is called at most
            // once, and for some cases not at all. The "REC" label never shows.
            failedReports += result.recordingJustFailed;
            EXPECT_EQ(redPixelsOfRec(processor.view()), 0) << c.name;
        }
        EXPECT_EQ(failedReports, 1) << c.name;
        EXPECT_LE(opened, 1) << c.name;
        // Off and on again tries once more.
        record.setRecording(false);
        EXPECT_EQ(processor.process(faceFrame(1.0, {320, 240}), record).recording, RecordingState::Off);
        record.setRecording(true);
        EXPECT_TRUE(processor.process(faceFrame(1.0, {320, 240}), record).recordingJustFailed) << c.name;
    }
    // Nothing was written anywhere.
    EXPECT_EQ(QDir(base.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"file"});
    EXPECT_EQ(QFileInfo(regularFile).size(), 0);
}

TEST(FrameProcessor, ScaleFactorsTheDetectorRefusesDetectAsOnePointZeroOne)
{
    // 1.2 passes unchanged. 1.0, 0, a negative value, NaN and infinity all become 1.01.
    EXPECT_EQ(monitor::usableScaleFactor(1.2), 1.2);
    for (const double bad : {1.0, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()})
        EXPECT_EQ(monitor::usableScaleFactor(bad), 1.01) << bad;
    const cv::Mat frame = faceFrame(0.5, {160, 120});
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink);
    CameraRecord record = settings();
    record.setScaleFactor(1.0);
    // With 1.0 stored, detections must match the detector run at 1.01.
    ASSERT_EQ(processor.process(frame, record).status, FrameResult::Status::Ok);
    std::vector<cv::Rect> sent;
    for (const auto& d : sink.detections)
        sent.push_back(d.rect);
    EXPECT_EQ(asSet(sent), asSet(directDetections(frame, 1.01, 3)));
}

TEST(FrameProcessor, TinyFramesAndAnEmptyCascadeNeverThrow)
{
    FakeSink sink;
    CameraFrameProcessor processor = processorFor(sink);
    // Frames of 2 x 2, 1 x 480 and 480 x 1 still give Ok and a 320 x 240 view.
    for (const cv::Size size : {cv::Size(2, 2), cv::Size(1, 480), cv::Size(480, 1)}) {
        const FrameResult result = processor.process(cv::Mat(size, CV_8UC3, cv::Scalar::all(90)), settings());
        EXPECT_EQ(result.status, FrameResult::Status::Ok) << size;
        EXPECT_EQ(processor.view().size(), cv::Size(320, 240));
    }
    cv::CascadeClassifier empty;
    // An unloaded cascade reports CascadeFailed instead of throwing.
    CameraFrameProcessor noCascade(empty, &sink, {}, fixedClock(), 30);
    EXPECT_EQ(noCascade.process(faceFrame(1.0, {320, 240}), settings()).status, FrameResult::Status::CascadeFailed);
}

} // namespace
