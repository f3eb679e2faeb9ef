#pragma once
// The application profile: binary values under "section/value", per program.
//
// A profile lives in one file, "<config home>/<organisation>/<application>.conf" (the file
// QSettings gives an application on Linux). That file is opened only when it is a regular
// file (or a link to one), or made when it is absent. Anything else in its place (a named
// pipe, a folder, a device) is a damaged profile: it is never opened, so a pipe cannot block
// the program; every read answers "not there" (the caller's default) and every write fails,
// leaving the file exactly as it is.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// The organisation under which every program keeps its profile.
inline constexpr const char* kProfileOrganisation = "Local AppWizard-Generated Applications";

class ProfileStore {
public:
    // The profile of the running program (organisation and application name of the app).
    ProfileStore();
    // The profile of a named application under the suite's organisation.
    explicit ProfileStore(const QString& applicationName);

    // The file that holds the profile.
    QString filePath() const;
    // Whether something that is not a regular file stands where the profile's file should
    // be. (Writes also fail, without opening it, when such a thing stands where the lock
    // file beside it goes.)
    bool isDamaged() const;

    // The stored bytes, or nothing when the value does not exist.
    std::optional<QByteArray> readBinary(const QString& section, const QString& value) const;
    // Stores the bytes and flushes them; false when the profile could not be written.
    bool writeBinary(const QString& section, const QString& value, const QByteArray& data);

    // Whole numbers, for the few values that are not blobs (a window position).
    std::optional<int> readInt(const QString& section, const QString& value) const;
    bool writeInt(const QString& section, const QString& value, int number);

    // A value as text (a setting typed into the file by hand); nothing when it does not exist.
    std::optional<QString> readText(const QString& section, const QString& value) const;

private:
    // The stored value; invalid when there is none or the profile is damaged.
    QVariant value(const QString& section, const QString& value) const;
    // Stores and flushes the value; false when it could not be written.
    bool store(const QString& section, const QString& value, const QVariant& data);

    QString m_application;
};

// The operator's notice for a damaged profile: "Settings <path> cannot be read (not a regular
// file): defaults are used."
QString damagedProfileText(const ProfileStore& profile);

} // namespace platform
