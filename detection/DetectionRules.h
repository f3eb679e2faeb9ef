#pragma once
// The rules every detecting program of the suite shares: how the operator's source text is
// read, how a frame becomes a view, how a cascade is loaded and run on it, how detections and
// the caption are drawn, and how a cascade file's training parameters are read. Captures are
// opened in FrameSource.h, recordings written in Recorder.h.
//
// Plain functions on OpenCV and QtCore text: no windows, threads or shared state, so any
// worker thread may call them. No OpenCV exception leaves this module: every call that
// reaches into OpenCV returns its outcome instead.
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/videoio.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace detection {

// ---------------------------------------------------------------------------------------
// Outcomes

// The outcome of a call into OpenCV. `message` carries OpenCV's own text on failure.
struct Outcome {
    enum class Status {
        Ok,
        EmptyCascade, // detection asked of a classifier that holds no cascade
        Failed,       // any other OpenCV error, or input OpenCV refused
    };
    Status status = Status::Ok;
    std::string message;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }

    static Outcome success() { return {}; }
    static Outcome failure(std::string text) { return {Status::Failed, std::move(text)}; }
};

// ---------------------------------------------------------------------------------------
// Source rule

class SourceFile;

struct Source {
    bool isCamera = false;
    int cameraIndex = 0;  // when isCamera
    std::string path;     // UTF-8, every "\" turned into "/"; empty for a camera
    bool isStill = false; // the path ends in ".png" (case-sensitive): the first frame is a still
    // What the path names here, once looked at (SourceFile::of): the capture and the still of
    // one run are opened through it. Null until then; parsing never looks.
    std::shared_ptr<const SourceFile> file;
};

// What a source names on this machine, looked at once and held open. A local path is opened
// only when it is a regular file or a character device (a camera): a named pipe, a socket or a
// folder would block OpenCV's open or read for good, so it is refused at once and the source
// does not open. The capture and the still are then opened through the descriptor, never
// through the name again, so nothing put in the file's place since is ever opened.
class SourceFile {
public:
    enum class Kind {
        Text,    // a camera index, a URL, or a name with nothing behind it here (numbered
                 // stills, a pipeline): the capture reads the text as it is
        Regular, // a regular file
        Device,  // a character device: a camera by its device name
        Refused, // a named pipe, a socket, a folder, or a file that cannot be opened
    };

    // Looks at what the source names (nothing is looked at for a camera index or a URL).
    static std::shared_ptr<const SourceFile> of(const Source& source);

    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    Kind kind() const { return m_kind; }
    // What the capture is opened on: the descriptor's own name for a file or a device, the
    // source's text otherwise (empty when refused or for a camera).
    const std::string& captureName() const { return m_captureName; }
    // The descriptor of a regular file or a device; -1 otherwise.
    int descriptor() const { return m_fd; }

private:
    SourceFile(Kind kind, int fd, std::string captureName);

    Kind m_kind;
    int m_fd;
    std::string m_captureName;
};

// Whether the source is a URL ("scheme://..."): the capture's own business, never a local path.
bool isUrl(const Source& source);

// The analyzers' and the stills extractor's rule: a text of exactly one character is a
// camera index ("3" gives 3, any non-digit 0); any other text is a path or URL. The stills
// extractor ignores `isStill`.
Source parseSource(const QString& sourceText);

// The monitor's rule: always a path or URL, never a camera index, never a still.
Source parseConnectionString(const QString& connectionString);

// The frame rate recordings use, from a CAP_PROP_FPS value: truncated to an integer; a
// value that is not finite or truncates to 0 or less gives 30, one above 240 gives 240.
int recordingFrameRate(double capturedFps);

// Loads a ".png" still as an 8-bit, three-channel BGR image, whatever its depth, channels or
// alpha. The still must be a regular file: anything else is refused at once, never read. On
// failure `image` is empty and the outcome says why.
Outcome loadStill(const std::string& utf8Path, cv::Mat& image);
// The same for a source: through the file it was found to name when it was looked at.
Outcome loadStill(const Source& source, cv::Mat& image);

// ---------------------------------------------------------------------------------------
// Cascade rule

struct CascadeLoad {
    enum class Status {
        Loaded,
        NotLoaded,  // missing, empty, not a regular file or not a cascade: the classifier stays empty
        Unparsable, // not XML, or a cascade whose structure fails the suite's checks
    };
    Status status = Status::NotLoaded;
    std::string message; // why it did not load, when known

    bool loaded() const { return status == Status::Loaded; }
};

// Loads the cascade file (the path as typed) into the caller's classifier. The file must be a
// regular file that the cascade file's reader takes (formats/cascade/CascadeXmlReader.h): XML
// within its limits, in the current layout (stageType) or the older one (size, stages of
// trees), that passes every check of CascadeValidation.h. Only then does OpenCV read it: the
// text already checked, or for the older layout the checked cascade written in the current
// one, so it detects exactly what OpenCV's own load of the file does. YAML, JSON and anything
// else never reach OpenCV's parsers.
CascadeLoad loadCascade(cv::CascadeClassifier& classifier, const QString& cascadePath);

// ---------------------------------------------------------------------------------------
// Detection call

// The three lists one detection call fills; index i describes one detection in all three.
// The caller owns them and reuses them from call to call.
struct Detections {
    std::vector<cv::Rect> rectangles;
    std::vector<int> rejectLevels;
    std::vector<double> levelWeights;

    std::size_t size() const { return rectangles.size(); }
    void clear();
};

// The grey image of a four-channel (or three-channel) view, made before anything is drawn
// into the view.
Outcome makeGrey(const cv::Mat& view, cv::Mat& grey);

// A view of a frame and its grey copy. The images are reused from frame to frame.
struct ViewImages {
    cv::Mat image;  // BGRA at the view's size: what is marked, captioned, shown and recorded
    cv::Mat grey;   // the grey copy of `image`, made before anything is drawn: what is detected on
    cv::Mat scaled; // the frame at the view's size, as many channels as the frame
};

// Scales the frame into the view (INTER_LINEAR; an empty `size` keeps the frame's size), makes
// it four-channel (a grey frame spread over blue, green and red, a four-channel one taken as
// it is) and makes the grey copy.
Outcome makeView(const cv::Mat& frame, cv::Size size, ViewImages& view);

// detectMultiScale with reject levels and level weights: the given scale factor and
// neighbours, flags 0, no size limits, reject-level output on. The lists are replaced.
// An empty classifier gives Status::EmptyCascade and empty lists.
Outcome detectObjects(cv::CascadeClassifier& classifier, const cv::Mat& grey, double scaleFactor,
                      int minNeighbours, Detections& detections);

// ---------------------------------------------------------------------------------------
// Marking rule

// The confidence band of a level weight against -0.2 and 0.2.
enum class ConfidenceBand { Low, Medium, High };
ConfidenceBand confidenceBand(double levelWeight);
// Red, yellow or green, in blue, green, red, fourth-channel order (fourth 0).
cv::Scalar bandColour(ConfidenceBand band);

// Rectangle colours: white (255, 255, 255, 0) or black (0, 0, 0, 0).
cv::Scalar rectangleColour(bool white);

enum class DotStyle {
    Inside, // radius 4 at (x + w - 2, y + h - 2): the analyzer, comparer and monitor
    Corner, // radius 2 at (x + w - 1, y + h - 1): Confidence and Nimbrel
};
struct Dot {
    cv::Point centre;
    int radius = 0;
};
Dot dotFor(const cv::Rect& detection, DotStyle style);

// The marks of one detection: its rectangle (thickness 1, 8-connected) in the caller's
// colour, then a filled dot coloured by the level weight. Marks beyond the view are clipped.
Outcome drawDetectionMarks(cv::Mat& view, const cv::Rect& detection, double levelWeight,
                           const cv::Scalar& rectangle, DotStyle style);

// ---------------------------------------------------------------------------------------
// Caption rule

// The cascade file name: after the last "/" or "\", without its last four characters
// (normally ".xml"; a shorter name leaves nothing). Recordings are named after it too.
QString cascadeName(const QString& cascadePath);

// "<cascade name> SF=%f N=%d" in UTF-8, independent of the process locale.
std::string captionText(const QString& cascadePath, double scaleFactor, int minNeighbours);

enum class CaptionLayout {
    Small, // the 320 x 240 view
    Large, // the 640 x 480 view
};
// The black band and the white caption text (Hershey plain, scale 0.75) at the bottom of
// the view.
Outcome drawCaption(cv::Mat& view, const std::string& caption, CaptionLayout layout);

// ---------------------------------------------------------------------------------------
// Cascade training parameters

namespace CascadeFile {
inline constexpr std::size_t kTagCount = 14;
// The parameter tags in display order (exact, case-sensitive names).
inline constexpr std::array<const char*, kTagCount> kTags = {
    "stageType",     "featureType",  "height",   "width",        "boostType",
    "minHitRate",    "maxFalseAlarm", "weightTrimRate", "maxDepth", "maxWeakCount",
    "maxCatCount",   "featSize",     "mode",     "stageNum",
};
// How much of a cascade file is searched.
inline constexpr qint64 kTextLimit = 65536;
} // namespace CascadeFile

// The beginning of a cascade file as text: at most 64 KiB, cut at the first zero byte,
// decoded as UTF-8 (invalid bytes become replacement characters). The file is opened
// read-only; one that cannot be read gives an empty text.
QString readCascadeText(const QString& cascadePath);

// The text between the first "<tag>" and the first "</tag>", unchanged; empty when either is
// missing or the closing tag comes before the end of the opening one.
QString ExtractTagValue(const QString& tag, const QString& cascadeText);

// The 14 parameter values of a cascade text, in the order of CascadeFile::kTags.
std::array<QString, CascadeFile::kTagCount> CascadeParameters(const QString& cascadeText);

} // namespace detection
