#pragma once
// The source rule: how the operator's source text is read, what it names on this machine, the
// frame rate recordings use and how a still is loaded. Captures are opened in FrameSource.h,
// recordings written in Recorder.h.
#include "detection/Outcome.h"

#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <memory>
#include <string>

namespace detection {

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

} // namespace detection
