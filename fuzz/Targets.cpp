// The harnesses. Each feeds one input to one reader the way a program or tool meets it (as a
// file, a datagram, a command line or a pipe's bytes) and checks the promises the reader makes.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

#include "detection/Detection.h"
#include "detection/SourceRule.h"
#include "formats/cascade/CascadeParameters.h"
#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"
#include "formats/cascade/testing/CascadeSamples.h"
#include "foundation/CAESNoWnd.h"
#include "foundation/CFlatFileEx.h"
#include "foundation/CPersist.h"
#include "installer/core/DesktopShortcut.h"
#include "launcher/core/BarPosition.h"
#include "launcher/core/LauncherItems.h"
#include "monitor/core/CameraRecord.h"
#include "monitor/core/CameraStore.h"
#include "monitor/core/DatagramTargets.h"
#include "platform/Profile.h"
#include "platform/Udp.h"
#include "selector/core/ProjectFile.h"
#include "formats/PositiveList.h"
#include "tools/common/ToolOptions.h"
#include "tools/quellar/TrainingInputs.h"
#include "tools/quellar/TrainingOptions.h"
#include "tools/vestrel/Vestrel.h"
#include "trainer/core/JobRecord.h"
#include "trainer/core/StatusDatagram.h"
#include "trainer/core/ToolCommands.h"
#include "trainer/core/ToolOutputReader.h"
#include "formats/VecFile.h"
#include "vectortools/fallowin/VectorMerge.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <sstream>

namespace fuzz {
namespace {

std::string bytesOf(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

QString qPath(const std::string& path) { return QString::fromStdString(path); }

// ---- .vec ---------------------------------------------------------------------------------

int vecFile(const std::uint8_t* data, std::size_t size)
{
    vectortools::VecReader reader;
    if (!reader.open(InputFile::write(data, size)))
        return 0;
    std::int64_t records = 0;
    while (records < 64 && reader.next()) {
        const cv::Mat image = reader.image();
        require(!image.empty() && image.rows == image.cols, "a sample is a square image");
        ++records;
    }
    require(records <= reader.wholeRecords(), "no more records than the file holds");
    return 0;
}

std::vector<std::string> vecSeeds()
{
    ScratchFolder folder;
    std::vector<std::string> seeds;
    for (const std::int32_t side : {1, 3, 24}) {
        vectortools::VecFileWriter writer;
        require(writer.open(folder.file("s.vec"), side * side), "seed writer");
        std::vector<std::int16_t> values(static_cast<std::size_t>(side * side));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::int16_t>(i * 37);
        for (int r = 0; r < 3; ++r)
            writer.writeSample(values.data());
        require(writer.commit(), "seed commit");
        seeds.push_back(fileBytes(folder.file("s.vec")));
    }
    return seeds;
}

// ---- positive list ------------------------------------------------------------------------

int positiveList(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(bytesOf(data, size));
    positivelist::RowReader reader(in);
    positivelist::ListRow row;
    while (reader.next(row)) {
        if (row.kind == positivelist::RowKind::Unreadable)
            continue;
        require(!row.path.empty() && row.path.find(',') == std::string::npos, "a path holds no comma");
        positivelist::resolveImagePath("/lists/pos.txt", row.path);
        for (const positivelist::Region& region : row.regions)
            if (const auto clipped = positivelist::clipRegion(region, 640, 480))
                require(clipped->x >= 0 && clipped->y >= 0 && clipped->x + clipped->w <= 640 &&
                            clipped->y + clipped->h <= 480 && clipped->w > 0 && clipped->h > 0,
                        "a clipped region lies inside its image");
    }
    return 0;
}

std::vector<std::string> positiveListSeeds()
{
    using positivelist::Region;
    return {positivelist::buildFile({{"/stills/a.png", positivelist::markingText({Region{10, 20, 30, 40}})},
                                     {"/stills/b.png", ""},
                                     {"C:\\img\\c.png", positivelist::rotatedCopyText(Region{1, 2, 3, 4})},
                                     {"d e.jpg", positivelist::markingText({Region{0, 0, 5, 5}, Region{-3, 7, 9000, 2}})}}),
            "a.png,  3  1 2 3 4\r\n\r\n,  1 1 1 1 1\r\nnocomma\r\nb.png,  -1\n"};
}

// ---- negative list ------------------------------------------------------------------------

int negativeList(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = InputFile::write(data, size);
    bool readable = false;
    std::vector<std::size_t> unreadable;
    const std::vector<std::string> paths = quellar::readNegativeList(path, readable, &unreadable);
    require(readable, "a regular file is readable");
    for (const std::string& p : paths)
        require(!p.empty() && p.find('\n') == std::string::npos, "a listed path is one line");
    const auto lines = trainer::countNegativeLines(qPath(path));
    require(lines.has_value() && *lines >= static_cast<long long>(paths.size()), "the trainer counts every line");
    return 0;
}

std::vector<std::string> negativeListSeeds()
{
    return {"/neg/a.jpg\r\n/neg/b.png\r\n", "relative/c.png\n\n\nd.png", std::string("x\0y.png\r\n", 9)};
}

// ---- record file and both project files ---------------------------------------------------

int recordFile(const std::uint8_t* data, std::size_t size)
{
    const QString path = qPath(InputFile::write(data, size));
    {
        CFlatFileEx file(path, trainer::kJobRecordSize, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
        for (const QByteArray& record : file.readAll()) {
            require(record.size() == trainer::kJobRecordSize, "a record has its size");
            trainer::decodeJobRecord(record);
        }
    }
    const selector::LoadedProject project = selector::loadProject(path);
    if (project.state != selector::LoadedProject::State::Read)
        require(project.rows.empty(), "an unread project has no rows");
    CFlatFileEx monitor(path, 1718, CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadOnly);
    QByteArray slot;
    for (int i = 0; i < 4; ++i)
        if (!monitor.ReadRecord(i, slot))
            require(slot == QByteArray(1718, '\0'), "a failed read leaves a zeroed record");
    return 0;
}

std::vector<std::string> recordFileSeeds()
{
    ScratchFolder folder;
    std::vector<std::string> seeds;
    const QString job = qPath(folder.file("job.cvproj"));
    {
        CFlatFileEx file(job, trainer::kJobRecordSize, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
        trainer::JobRecord record = trainer::GetDefaultSettings();
        record[trainer::JobField::ProjectName] = "faces";
        require(file.writeAll({*trainer::encodeJobRecord(record)}), "seed job");
    }
    seeds.push_back(fileBytes(folder.file("job.cvproj")));
    const QString project = qPath(folder.file("p.proj"));
    require(selector::saveProject(project, {24, 24, true, "/stills"},
                                  {{"/stills/a.png", "1  1 2 3 4"}, {"/stills/b.png", ""}}),
            "seed project");
    seeds.push_back(fileBytes(folder.file("p.proj")));
    return seeds;
}

// ---- recent-items blob --------------------------------------------------------------------

int recentItems(const std::uint8_t* data, std::size_t size)
{
    const QByteArray blob(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const PersistShape shape : {PersistShapes::Trainer, PersistShapes::Nimbrel, PersistShapes::Standard}) {
        const QStringList entries = CPersist::entriesFromBlob(blob, shape);
        require(entries.size() <= shape.count, "at most N entries");
        for (const QString& entry : entries)
            require(entry.size() < shape.entryUnits, "an entry fits its slot");
    }
    return 0;
}

std::vector<std::string> recentItemsSeeds()
{
    std::string blob(8 * 2048, '\0');
    const std::u16string texts[] = {u"/data/faces.xml", u"0", u"\u00e9t\u00e9.avi"};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < texts[k].size(); ++i) {
            blob[k * 2048 + 2 * i] = static_cast<char>(texts[k][i] & 0xff);
            blob[k * 2048 + 2 * i + 1] = static_cast<char>(texts[k][i] >> 8);
        }
    return {blob, blob.substr(0, 10 * 512)};
}

// ---- UDP status datagram ------------------------------------------------------------------

int udpStatus(const std::uint8_t* data, std::size_t size)
{
    CAESNoWnd cipher(CipherKeyKind::UdpStatus);
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    trainer::decodeStatusDatagram(datagram, cipher);
    // The same bytes as a sender's plain text, so the decrypted content is explored too.
    if (size <= 1000) {
        QByteArray sealed;
        if (cipher.EncryptBuffer(datagram, sealed) > 0) {
            const auto message = trainer::decodeStatusDatagram(sealed, cipher);
            require(message.has_value() || size == 0, "a datagram of our key decodes");
            if (message)
                for (const QChar c : message->text)
                    require(c.unicode() >= 0x20, "no control character reaches the log");
        }
    }
    return 0;
}

std::vector<std::string> udpStatusSeeds()
{
    CAESNoWnd cipher(CipherKeyKind::UdpStatus);
    std::vector<std::string> seeds;
    for (const QByteArray& plain : {QByteArray("sStage 3 done", 14), QByteArray("e", 2), QByteArray("x\r\nline\tx", 10)}) {
        QByteArray sealed;
        cipher.EncryptBuffer(plain, sealed);
        seeds.push_back(sealed.toStdString());
        seeds.push_back(plain.toStdString());
    }
    return seeds;
}

// ---- tool options -------------------------------------------------------------------------

int toolOptions(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    const vestrel::ParsedOptions vestrelOptions = vestrel::parseOptions(arguments);
    require(vestrelOptions.options.has_value() != !vestrelOptions.error.empty(), "options or an error");
    if (vestrelOptions.options)
        require(vestrelOptions.options->num >= 1 && vestrelOptions.options->width >= 1, "accepted values are usable");
    const quellar::OptionsResult quellarOptions = quellar::parseTrainingOptions(arguments);
    if (quellarOptions.ok)
        require(quellarOptions.options.width >= 1 && quellarOptions.options.height >= 1, "a usable window");
    return 0;
}

std::string joined(const trainer::ToolCommand& command)
{
    std::string bytes;
    for (qsizetype i = 0; i < command.arguments.size(); ++i) {
        if (i > 0)
            bytes += '\0';
        bytes += command.arguments[i].toStdString();
    }
    return bytes;
}

std::vector<std::string> toolOptionsSeeds()
{
    trainer::JobRecord job = trainer::GetDefaultSettings();
    job[trainer::JobField::ProjectName] = "faces";
    job[trainer::JobField::PositiveList] = "/data/pos.txt";
    job[trainer::JobField::NegativeList] = "/data/neg.txt";
    job[trainer::JobField::OutputDirectory] = "/data/out";
    job[trainer::JobField::SampleWidth] = "24";
    job[trainer::JobField::SampleHeight] = "24";
    return {joined(trainer::VestrelCommandLine(job, 100, "faces.vec")),
            joined(trainer::QuellarCommandLine(job, 100, 300, "faces.vec"))};
}

// ---- the trainer's reading of tool output -------------------------------------------------

int toolOutput(const std::uint8_t* data, std::size_t size)
{
    trainer::OutputLineSplitter splitter;
    // Chunks of up to 1023 bytes, as the trainer reads its pipe; the first byte sets the cut.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 1023;
    QStringList lines;
    for (std::size_t at = 0; at < size; at += chunk)
        lines += splitter.feed(QByteArrayView(reinterpret_cast<const char*>(data) + at,
                                              static_cast<qsizetype>(std::min(chunk, size - at))));
    lines += splitter.finish();
    for (const QString& line : lines) {
        require(!line.contains(u'\n') && !line.contains(u'\r'), "a line holds no line end");
        const trainer::ToolOutputAction action = trainer::ToolOutputProtocol(line);
        if (action.kind == trainer::ToolOutputAction::ChartValue)
            trainer::acceptanceRatioChartY(action.value);
    }
    return 0;
}

std::vector<std::string> toolOutputSeeds()
{
    return {"Info file: /data/pos.txt\r\nMade 10 samples of 24 x 24\r\n",
            "<BEGIN>\r\n<STAGE>Stage 0 of 20\r\n<ACCEPTANCERATIO>0.0004\r\n<END>\r\n",
            "<ACCEPTANCERATIO>nan\r<ACCEPTANCERATIO>1e309\nError: x\r\n<ERROR>\r\nrest",
            "\xc3\xa9t\xc3\xa9\r\n\xff\xfe\r\n"};
}

// ---- the camera file and its records --------------------------------------------------------

// The monitor's camera file as the monitor loads it at start: a damaged file is kept under a
// new name, never overwritten. Then the input's first bytes as the record of camera 0, stored as
// the settings dialog stores it.
int cameraFile(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder folder;
    const std::string file = folder.file("Cameras.dat");
    writeFile(file, data, size);
    const std::string input = bytesOf(data, size);

    monitor::CameraStore store(qPath(file));
    const monitor::CameraLoad load = store.load();
    const qint64 wholeFile = monitor::kCameraCount * (monitor::CameraRecord::kSize / 16 + 1) * 16;
    switch (load.outcome) {
    case monitor::CameraLoad::Outcome::Fresh:
        require(size == 0, "only an empty file starts fresh");
        require(QFileInfo(qPath(file)).size() == wholeFile, "a fresh file has four slots");
        break;
    case monitor::CameraLoad::Outcome::Loaded:
        require(fileBytes(file) == input, "loading writes nothing");
        break;
    case monitor::CameraLoad::Outcome::SetAside:
        require(fileBytes(folder.file(load.setAsideName.toStdString())) == input, "the file set aside is kept whole");
        require(QFileInfo(qPath(file)).size() == wholeFile, "the new file has four slots");
        break;
    case monitor::CameraLoad::Outcome::KeptBad:
    case monitor::CameraLoad::Outcome::CannotOpen:
        require(false, "a regular file in a folder of our own opens");
    }

    using Layout = monitor::CameraRecord::Layout;
    for (int k = 0; k < monitor::kCameraCount; ++k) {
        const monitor::CameraRecord& record = store.record(k);
        const std::pair<QString, int> texts[] = {{record.cameraName(), Layout::kNameUnits},
                                                 {record.connectionString(), Layout::kConnectionUnits},
                                                 {record.cascadePath(), Layout::kCascadeUnits},
                                                 {record.recordingFolder(), Layout::kRecordingFolderUnits}};
        for (const auto& [text, units] : texts)
            require(text.size() < units && !text.contains(QChar(0)), "a text ends inside its field");
        // What the camera's capture opens: never a camera index, never a still.
        const detection::Source source = detection::parseConnectionString(record.connectionString());
        require(!source.isCamera && !source.isStill && source.path.find('\\') == std::string::npos,
                "a connection string is a path or URL with forward slashes");
    }

    // The settings dialog's store keeps the image-capture flag and the reserved bytes of the
    // record it edits and takes every edited field whole.
    monitor::CameraRecord edited;
    std::memcpy(edited.bytes().data(), data, std::min<std::size_t>(size, monitor::CameraRecord::kSize));
    const monitor::CameraRecord before = store.record(0);
    require(store.SaveCameraRecord(0, edited, true), "the store is written");
    const monitor::CameraRecord& stored = store.record(0);
    require(stored.cameraName() == edited.cameraName() && stored.connectionString() == edited.connectionString() &&
                stored.cascadePath() == edited.cascadePath() && stored.recordingFolder() == edited.recordingFolder(),
            "every text is stored whole");
    require(std::memcmp(stored.bytes().data() + Layout::kScaleFactor, edited.bytes().data() + Layout::kScaleFactor, 8) == 0 &&
                stored.minNeighbours() == edited.minNeighbours() && stored.roiColour() == edited.roiColour() &&
                stored.udp() == edited.udp() && stored.recording() == edited.recording(),
            "every value is stored as it was edited");
    require(stored.cameraNumber() == 0 && stored.storedMark() == 1 && stored.imageCapture() == before.imageCapture(),
            "the store numbers the record and keeps its image-capture flag");
    {
        CFlatFileEx reread(qPath(file), monitor::CameraRecord::kSize, CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadOnly);
        monitor::CameraRecord slot;
        require(reread.ReadRecord(0, std::span<std::uint8_t>(slot.bytes())) && slot == stored, "the slot holds the record");
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        std::filesystem::remove(entry.path(), ignored);
    return 0;
}

std::vector<std::string> cameraFileSeeds()
{
    ScratchFolder folder;
    const QString file = qPath(folder.file("Cameras.dat"));
    std::vector<std::string> seeds;
    {
        monitor::CameraStore store(file);
        store.load();
        seeds.push_back(fileBytes(folder.file("Cameras.dat"))); // four blank slots
        monitor::CameraRecord record;
        record.setCameraName(QStringLiteral("Gate"));
        record.setConnectionString(QStringLiteral("rtsp://user:secret@10.0.0.7:554\\stream1"));
        record.setCascadePath(QStringLiteral("C:\\cascades\\faces.xml"));
        record.setRecordingFolder(QStringLiteral("/srv/recordings/\u00e9t\u00e9"));
        record.setScaleFactor(1.1);
        record.setMinNeighbours(3);
        record.setRoiColour(1);
        record.setUdp(true);
        record.setRecording(true);
        record.setImageCapture(true);
        require(store.SaveCameraRecord(1, record, true), "seed camera");
        record.setConnectionString(QStringLiteral("0"));
        require(store.SaveCameraRecord(3, record, true), "seed camera");
    }
    const std::string whole = fileBytes(folder.file("Cameras.dat"));
    seeds.push_back(whole);
    seeds.push_back(whole.substr(0, whole.size() / 4)); // one slot only
    seeds.push_back(whole.substr(0, whole.size() / 2 + 100)); // a slot cut short
    std::string foreign = whole;
    foreign[foreign.size() / 4 + 5] = static_cast<char>(foreign[foreign.size() / 4 + 5] ^ 0x5a); // slot 1 damaged
    seeds.push_back(foreign);
    return seeds;
}

// ---- the sources and connection strings ---------------------------------------------------

void checkSourceRules(const QString& text)
{
    const detection::Source source = detection::parseSource(text);
    if (text.size() == 1) {
        require(source.isCamera && source.cameraIndex >= 0 && source.cameraIndex <= 9 && source.path.empty(),
                "one character is a camera index");
    } else {
        require(!source.isCamera && source.isStill == text.endsWith(QLatin1String(".png")),
                "any other text is a path or URL");
        require(source.path.find('\\') == std::string::npos, "a path has forward slashes");
    }
    const detection::Source connection = detection::parseConnectionString(text);
    require(!connection.isCamera && !connection.isStill && connection.path.find('\\') == std::string::npos,
            "a connection string is a path or URL with forward slashes");
    if (!text.isEmpty())
        require(!connection.path.empty(), "nothing of a connection string is lost");
}

// The same bytes as the operator's UTF-8 text and as the UTF-16 of a camera record's field (lone
// surrogates included). The first eight bytes are also a capture's frame rate.
int sourceText(const std::uint8_t* data, std::size_t size)
{
    checkSourceRules(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    checkSourceRules(QString::fromStdU16String(units));
    if (size >= sizeof(double)) {
        double fps = 0;
        std::memcpy(&fps, data, sizeof fps);
        const int rate = detection::recordingFrameRate(fps);
        require(rate >= 1 && rate <= 240, "a usable frame rate");
    }
    return 0;
}

std::vector<std::string> sourceTextSeeds()
{
    const double fps = 29.97;
    std::string rate(sizeof fps, '\0');
    std::memcpy(rate.data(), &fps, sizeof fps);
    return {"0", "7", "x", "C:\\videos\\clip.avi", "D:\\stills\\frame0001.png", "rtsp://user:pw@cam.local:554/s1",
            "http://example.invalid/live.mjpg", "/dev/video0", "still.PNG", "frames/%04d.jpg", rate + "tail.png"};
}

// ---- the installer's reading of the user's folders --------------------------------------------

int userDirs(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder folder;
    static const QString home = [] {
        const QString path = qPath(folder.file("home"));
        require(QDir().mkpath(path + QStringLiteral("/.config")), "a home");
        return path;
    }();
    writeFile((home + QStringLiteral("/.config/user-dirs.dirs")).toStdString(), data, size);
    const QString desktop = installer::desktopOfHome(home);
    require(desktop.startsWith(u'/') && QDir::cleanPath(desktop) == desktop, "the desktop is an absolute clean path");
    if (bytesOf(data, std::min<std::size_t>(size, 64 * 1024)).find("XDG_DESKTOP_DIR=") == std::string::npos)
        require(desktop == home + QStringLiteral("/Desktop"), "without the line the home's Desktop");
    return 0;
}

std::vector<std::string> userDirsSeeds()
{
    return {"# This file is written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
            "XDG_DESKTOP_DIR=\"/data/anna/Bureau\"\r\n", "  XDG_DESKTOP_DIR=\"$HOME\"  \n", "XDG_DESKTOP_DIR=Desk\n",
            "XDG_DESKTOP_DIR=\"$HOME/../../etc/./x//\"\n", "XDG_DESKTOP_DIR=\"\xc3\xa9\xff\"\n"};
}

// ---- the values of the settings files ------------------------------------------------------

// The input as the suite's settings file: the keys, the launcher's bar position, the Monitor's
// datagram targets and the trainer's status listener are all read from it, as each program reads
// its own. The file is gone again afterwards: the other harnesses' keys stay the defaults.
int settingsValues(const std::uint8_t* data, std::size_t size)
{
    const platform::ProfileStore profile(QStringLiteral("Vorandel"));
    static const bool madeFolder = QDir().mkpath(QFileInfo(profile.filePath()).path());
    require(madeFolder, "the settings folder");
    writeFile(profile.filePath().toStdString(), data, size);

    for (const CipherKeyKind kind : {CipherKeyKind::RecordFile, CipherKeyKind::UdpStatus, CipherKeyKind::Default}) {
        const QString key = cipherKey(kind);
        require(!key.isEmpty(), "a key");
        CAESNoWnd cipher(key);
        const QByteArray plain("a plain text longer than one block");
        QByteArray sealed, opened;
        require(cipher.EncryptBuffer(plain, sealed) > 0 && cipher.DecryptBuffer(sealed, opened) > 0 && opened == plain,
                "any key text is a working key");
    }

    const std::optional<QByteArray> position = launcher::readScreenPosition(profile);
    if (const auto corner = position ? launcher::decodeScreenPosition(*position) : std::nullopt)
        require(launcher::decodeScreenPosition(launcher::encodeScreenPosition(*corner)) == corner,
                "a kept position reads back");
    const QRect wide(0, 0, 1920, 1080), side(-1280, 200, 1280, 1024);
    const launcher::ScreenLayout layout{wide, wide.adjusted(0, 0, 0, -40), {wide.adjusted(0, 0, 0, -40), side}};
    const QPoint corner = launcher::startPosition(position, layout);
    const QRect bar(corner, QSize(launcher::kBarWidth, launcher::kBarHeight));
    require(layout.availableGeometries[0].contains(bar) || layout.availableGeometries[1].contains(bar),
            "the bar lies wholly on one screen");

    if (const auto targets = monitor::readDatagramTargets(profile))
        require(platform::UdpSocket::isIPv4Address(targets->address) && targets->detectionPort >= 1 &&
                    targets->imagePort >= 1 && targets->keyText == cipherKey(CipherKeyKind::Default),
                "usable datagram targets");

    const QString listenAddress = trainer::statusListenerAddress(profile);
    require(!listenAddress.isEmpty() && listenAddress == listenAddress.trimmed(), "a listening address");
    trainer::statusListenerPort(profile);

    QFile::remove(profile.filePath());
    return 0;
}

std::vector<std::string> settingsValuesSeeds()
{
    ScratchFolder folder;
    const QString file = qPath(folder.file("Vorandel.conf"));
    std::vector<std::string> seeds;
    {
        // As the programs store them (ProfileStore's binary and whole-number values).
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Vorandel/ScreenPosition"), launcher::encodeScreenPosition(QPoint(-1200, 640)));
        settings.setValue(QStringLiteral("Vorandel/DataInMotion"), QByteArray(1, '\0'));
        settings.setValue(QStringLiteral("Datagrams/Address"), QByteArray("192.168.10.255"));
        settings.setValue(QStringLiteral("Datagrams/DetectionPort"), QByteArray("12157"));
        settings.setValue(QStringLiteral("StatusListener/Address"), QByteArray("127.0.0.1"));
        settings.setValue(QStringLiteral("StatusListener/Port"), 12163);
        settings.sync();
        require(settings.status() == QSettings::NoError, "seed settings");
    }
    seeds.push_back(fileBytes(file.toStdString()));
    // As an operator types them.
    seeds.push_back("[Keys]\nRecordFile=my own key text\n"
                    "UdpStatus=\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\nDefault=\n"
                    "[Datagrams]\nAddress = 10.0.0.255 \nImagePort=70000\n[StatusListener]\nAddress=0.0.0.0\nPort=-1\n");
    seeds.push_back("[Vorandel]\nScreenPosition=@ByteArray(,\\0\\0\\0\\0\\0\\0\\0\\x1\\0\\0\\0\\xff\\xff\\xff\\xff)\n"
                    "[Datagrams]\nAddress=\"256.1.1.1\"\nDetectionPort=0x10\n[StatusListener]\nPort=65535\n");
    return seeds;
}

// ---- Fallowin's merge ---------------------------------------------------------------------

// The input as a .vec file in a folder, merged alone and with itself: a merge puts a whole,
// correct file in place or refuses and leaves the folder as it was.
int vecMerge(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder folder;
    const QString path = qPath(folder.path());
    writeFile(folder.file("a.vec"), data, size);
    const std::vector<fallowin::VectorFileRecord> listed = fallowin::listVectorFiles(path);
    require(listed.size() == 1, "the file is listed");
    fallowin::VectorFileRecord row = listed.front();
    row.selected = true;
    const std::string input = bytesOf(data, size);
    const std::string merged = folder.file(fallowin::kMergedFileName);
    for (const std::size_t copies : {std::size_t(1), std::size_t(2)}) {
        const fallowin::MergeResult result = fallowin::mergeVectorFiles(std::vector(copies, row), path);
        const QStringList left = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (!result.done) {
            require(left == QStringList{QStringLiteral("a.vec")}, "a refused merge leaves the folder as it was");
            continue;
        }
        require(left.size() == 2, "a merge leaves its file alone");
        const std::string out = fileBytes(merged);
        const std::size_t records = static_cast<std::size_t>(row.header.count) *
                                    static_cast<std::size_t>(vectortools::recordBytes(row.header.vecsize));
        require(out.size() == vectortools::kVecHeaderBytes + copies * records, "the merge holds every record");
        for (std::size_t k = 0; k < copies; ++k)
            require(out.compare(vectortools::kVecHeaderBytes + k * records, records, input, vectortools::kVecHeaderBytes,
                                records) == 0,
                    "the records are copied as they are");
        std::filesystem::remove(merged);
    }
    std::filesystem::remove(folder.file("a.vec"));
    return 0;
}

std::vector<std::string> vecMergeSeeds()
{
    std::vector<std::string> seeds = vecSeeds();
    seeds.push_back(seeds.front().substr(0, seeds.front().size() - 1)); // one value short
    return seeds;
}

// ---- cascades -----------------------------------------------------------------------------

std::vector<std::string> cascadeSeeds()
{
    cascade::CascadeModel model;
    model.width = 6;
    model.height = 6;
    model.haarFeatures = {{{{0, 0, 6, 3, -1.f}, {0, 3, 6, 3, 1.f}}, false},
                          {{{3, 0, 2, 2, -1.f}, {3, 2, 2, 2, 2.f}}, true}};
    model.stages = {{-0.5f, {cascade::makeStump(0, 0.125f, -0.8f, 0.6f)}},
                    {-0.4f, {cascade::makeStump(1, -0.1f, 0.3f, -0.7f), cascade::makeStump(0, 0.2f, 0.5f, -0.5f)}}};
    std::string error;
    const std::string haar = cascade::cascadeXmlText(model, error);
    require(!haar.empty(), "seed cascade");
    model.featureType = cascade::FeatureType::Lbp;
    model.haarFeatures.clear();
    model.lbpFeatures = {{0, 0, 2, 2}, {1, 1, 1, 1}};
    cascade::LbpSubset subset{};
    cascade::subsetAdd(subset, 7);
    model.stages = {{-0.5f, {cascade::makeLbpStump(0, subset, -0.8f, 0.6f)}},
                    {-0.4f, {cascade::makeLbpStump(1, subset, 0.3f, -0.7f)}}};
    model.parameters.mode = "BASIC";
    const std::string lbp = cascade::cascadeXmlText(model, error);
    require(!lbp.empty(), "seed cascade");
    // The older layout, as the old training tools wrote it: a tree of two nodes and stumps.
    cascade::CascadeModel older = cascade::samples::chainCascade(2, 2, 1);
    older.stages[1].trees[0] = cascade::samples::chainCascade(1, 1, 2).stages[0].trees[0];
    return {haar, lbp, cascade::samples::olderLayoutXml(older)};
}

// A cascade's text as small as the format allows: no comments, nothing between elements and
// no blanks around a value. OpenCV and the cascade reader read it as they read the writer's.
std::string compactXml(const std::string& xml)
{
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    std::string out;
    out.reserve(xml.size());
    std::size_t at = 0;
    while (at < xml.size()) {
        if (xml.compare(at, 4, "<!--") == 0) {
            const std::size_t end = xml.find("-->", at);
            at = end == std::string::npos ? xml.size() : end + 3;
        } else if (xml[at] == '<') {
            const std::size_t end = std::min(xml.find('>', at), xml.size() - 1);
            out.append(xml, at, end + 1 - at);
            at = end + 1;
        } else {
            std::size_t end = std::min(xml.find('<', at), xml.size());
            const std::size_t next = end;
            while (at < end && blank(xml[at]))
                ++at;
            while (end > at && blank(xml[end - 1]))
                --end;
            out.append(xml, at, end - at);
            at = next;
        }
    }
    return out;
}

// Every node on the cascade's first feature with a threshold of 0, every leaf 1 or -1, no other
// feature: the fewest bytes per node, and features that no longer grow with the nodes, so a
// file past a limit on trees or nodes stays small.
cascade::CascadeModel onOneFeature(cascade::CascadeModel model)
{
    model.haarFeatures.resize(1);
    for (cascade::Stage& stage : model.stages)
        for (cascade::WeakTree& tree : stage.trees) {
            for (cascade::TreeNode& node : tree.nodes) {
                node.featureIndex = 0;
                node.threshold = 0.f;
            }
            for (float& leaf : tree.leaves)
                leaf = leaf < 0.f ? -1.f : 1.f;
        }
    return model;
}

// `count` empty elements after every `after` in `xml`.
std::string withEmptyElements(const std::string& xml, const std::string& after, std::size_t count)
{
    std::string empty;
    empty.reserve(4 * count);
    for (std::size_t i = 0; i < count; ++i)
        empty += "<_/>";
    std::string out;
    std::size_t copied = 0; // the text before this is in `out`
    for (std::size_t at = xml.find(after, copied); at != std::string::npos; at = xml.find(after, copied)) {
        out.append(xml, copied, at + after.size() - copied);
        out += empty;
        copied = at + after.size();
    }
    require(copied > 0, "the element to fill is there");
    out.append(xml, copied, std::string::npos);
    return out;
}

// The files that crashed or stalled every program that loads a cascade: XML nested past the
// depth at which OpenCV's parser overflows its stack, and cascades past the size limits (OpenCV
// took minutes over 100,000 stages), in both layouts. Then one file just past each limit in the
// compact form, which keeps the replay quick: a sound cascade but for that limit, except where
// no sound form is small (20,001 weak classifiers or 50,001 features take some 1.5 and 2 MB),
// where the elements past the first are empty: the count refuses the file before their content
// is read. The replay reads them whole; the fuzzer, on small inputs, meets the nesting limit
// alone among them.
std::vector<std::string> cascadeLargeInputs()
{
    namespace samples = cascade::samples;
    using Limits = cascade::CascadeLimits;
    using XmlLimits = cascade::CascadeXmlLimits;
    const std::string stump = compactXml(cascade::currentLayoutXml(samples::chainCascade(1, 1)));
    return {samples::nestedXml(30000),
            cascade::currentLayoutXml(samples::chainCascade(Limits::kStages + 1, 1)),
            cascade::currentLayoutXml(samples::chainCascade(10000, 1)),
            cascade::currentLayoutXml(samples::chainCascade(1, Limits::kWeakPerStage + 1)),
            samples::olderLayoutXml(samples::chainCascade(Limits::kStages + 1, 1)),
            compactXml(samples::nestedXml(XmlLimits::kNesting + 1)),
            compactXml(cascade::currentLayoutXml(onOneFeature(samples::chainCascade(1, Limits::kWeakPerStage + 1)))),
            // Five stages of a stump and 4,999 empty classifiers each.
            withEmptyElements(
                compactXml(cascade::currentLayoutXml(
                    onOneFeature(samples::chainCascade(Limits::kWeakClassifiers / Limits::kWeakPerStage + 1, 1)))),
                "<weakClassifiers>", Limits::kWeakPerStage - 1),
            withEmptyElements(stump, "<features>", Limits::kFeatures),
            compactXml(cascade::currentLayoutXml(onOneFeature(samples::chainCascade(1, 1, Limits::kNodesPerTree + 1)))),
            compactXml(cascade::currentLayoutXml(
                onOneFeature(samples::chainCascade(1, Limits::kNodes / Limits::kNodesPerTree + 1, Limits::kNodesPerTree)))),
            withEmptyElements(stump, "<opencv_storage>", XmlLimits::kValues)};
}

int cascadeDetection(const std::uint8_t* data, std::size_t size)
{
    const QString path = qPath(InputFile::write(data, size));
    cv::CascadeClassifier classifier;
    const detection::CascadeLoad load = detection::loadCascade(classifier, path);
    require(load.loaded() != classifier.empty(), "only a loaded cascade stays in the classifier");
    if (load.loaded()) {
        // What OpenCV's detector does with it: this is where bad indices used to crash.
        cv::Mat grey(40, 40, CV_8UC1);
        for (int r = 0; r < grey.rows; ++r)
            for (int c = 0; c < grey.cols; ++c)
                grey.at<std::uint8_t>(r, c) = static_cast<std::uint8_t>((r * 7 + c * 13) % 256);
        detection::Detections detections;
        const detection::Outcome outcome = detection::detectObjects(classifier, grey, 1.3, 1, detections);
        require(outcome.ok() || outcome.status == detection::Outcome::Status::Failed, "detection ends in order");
    }
    cascade::CascadeParameters(cascade::readParameterTagText(path));
    return 0;
}

int cascadeQuellar(const std::uint8_t* data, std::size_t size)
{
    cascade::CascadeModel model;
    std::string error;
    if (!cascade::readCascadeText(bytesOf(data, size), model, error)) {
        require(!error.empty(), "a refusal says why");
        return 0;
    }
    // A cascade that reads is sound: written out and read back it is the same cascade.
    if (model.stages.size() >= 2) {
        const std::string text = cascade::cascadeXmlText(model, error);
        if (!text.empty()) {
            cascade::CascadeModel again;
            require(cascade::readCascadeText(text, again, error), "our own text reads back");
            require(again.stages.size() == model.stages.size(), "the same stages");
        }
    }
    return 0;
}

} // namespace

const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {
        {"vec_file", vecFile, vecSeeds},
        {"positive_list", positiveList, positiveListSeeds},
        {"negative_list", negativeList, negativeListSeeds},
        {"record_file", recordFile, recordFileSeeds},
        {"recent_items", recentItems, recentItemsSeeds},
        {"udp_status", udpStatus, udpStatusSeeds},
        {"tool_options", toolOptions, toolOptionsSeeds},
        {"tool_output", toolOutput, toolOutputSeeds},
        {"camera_file", cameraFile, cameraFileSeeds},
        {"source_text", sourceText, sourceTextSeeds},
        {"user_dirs", userDirs, userDirsSeeds},
        {"settings_values", settingsValues, settingsValuesSeeds},
        {"vec_merge", vecMerge, vecMergeSeeds},
        {"cascade_detection", cascadeDetection, cascadeSeeds, cascadeLargeInputs},
        {"cascade_quellar", cascadeQuellar, cascadeSeeds, cascadeLargeInputs},
    };
    return all;
}

} // namespace fuzz
