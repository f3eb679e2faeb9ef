#pragma once
// The camera file "Cameras.dat" in the product data folder: four encrypted slots, slot k =
// camera k. The store loads the four records once, keeps them as the working copy the
// settings dialogs edit in place, tells its follower (the camera runs) every record it takes,
// and writes slots back.
#include "monitor/core/CameraRecord.h"
#include "monitor/core/Panes.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class CFlatFileEx;

namespace monitor {

// The camera file's path: the product data folder + "/Cameras.dat". When that folder cannot
// be made, the path still names where it would be, so the open fails and is reported.
QString cameraFilePath();

struct CameraLoad {
    enum class Outcome {
        Fresh,      // no file, or an empty one: four blank slots were written
        Loaded,     // every slot that holds bytes read (slots past the end are blank)
        SetAside,   // a slot did not read: the file was renamed and a new one made, blank when
                    // slot 0 did not read, else with the cameras that did
        KeptBad,    // a slot did not read and the file could not be renamed: nothing written
        CannotOpen, // the file could not be created or opened
    };
    Outcome outcome = Outcome::CannotOpen;
    QString setAsideName; // for SetAside: the new file name, without its folder
};

// What the window shows once it is up, if anything ("" for none).
QString cameraLoadText(const CameraLoad& load);
QString cannotSaveCameraFileText();

class CameraStore {
public:
    static constexpr int kPlainSize = CameraRecord::kSize;

    explicit CameraStore(QString path = cameraFilePath());
    ~CameraStore();
    CameraStore(const CameraStore&) = delete;
    CameraStore& operator=(const CameraStore&) = delete;

    // Who follows the records (the camera runs, so that each worker reads its camera's copy):
    // told each camera's record as load() takes it and as SaveCameraRecord stores it, on the
    // caller's thread. One at a time; an empty one drops it.
    using RecordFollower = std::function<void(int index, const CameraRecord& record)>;
    void setRecordFollower(RecordFollower follower) { m_follower = std::move(follower); }

    // Four blank records exist from the start. Opens the file and loads the four records
    // (once); the follower is told each of them. Whatever happens, the records are usable
    // afterwards (blank where nothing could be read).
    CameraLoad load();

    const QString& path() const { return m_path; }
    // The working copy; the addresses never move (settings dialogs keep pointers into it).
    CameraRecord& record(int index) { return m_records.at(static_cast<std::size_t>(index)); }
    const CameraRecord& record(int index) const { return m_records.at(static_cast<std::size_t>(index)); }
    // Whether the file is open for saving.
    bool writable() const;

    // Stores the settings of camera `index` from `source` (the dialog passes the entry it
    // edits): the detector values, colour, recording and UDP flags and the four texts are
    // copied, the stored mark set to 1 and the camera number to `index`; the image-capture
    // flag and the reserved bytes stay as the entry has them. The follower is told the new
    // record at once. With `persist` slot `index` is written too, and the result is whether it
    // was written whole; without, true.
    bool SaveCameraRecord(int index, const CameraRecord& source, bool persist);

    // Writes slots 0 to 3 in that order; when all four were written whole the file is closed
    // and the result is true. Otherwise it stays open for another try.
    bool saveAll();

private:
    bool createPrivateFile();
    bool writeSlots(const std::array<CameraRecord, kCameraCount>& records);
    bool setAside(QString& newName);
    void openRecordFile();

    QString m_path;
    std::unique_ptr<CFlatFileEx> m_file;
    std::array<CameraRecord, kCameraCount> m_records{};
    RecordFollower m_follower;
};

} // namespace monitor
