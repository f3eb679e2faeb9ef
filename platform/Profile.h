#pragma once
// The application profile: binary values under "section/value", per program.
#include <QByteArray>
#include <QString>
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

    // The stored bytes, or nothing when the value does not exist.
    std::optional<QByteArray> readBinary(const QString& section, const QString& value) const;
    // Stores the bytes and flushes them; false when the profile could not be written.
    bool writeBinary(const QString& section, const QString& value, const QByteArray& data);

    // Whole numbers, for the few values that are not blobs (a window position).
    std::optional<int> readInt(const QString& section, const QString& value) const;
    bool writeInt(const QString& section, const QString& value, int number);

private:
    QString m_application;
};

} // namespace platform
