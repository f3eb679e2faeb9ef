#pragma once
// Stand-ins for the suite's programs in the launcher's tests: a shell script under a program's
// name that records how it was started (argument count and working folder) in
// "<name>.marker" beside itself, then, when asked to, waits for "<name>.gate" and leaves
// "<name>.done".
#include <QDir>
#include <QFile>
#include <QString>

namespace launcher::testing {

inline QString markerOf(const QString& folder, const QString& name) { return QDir(folder).filePath(name + ".marker"); }
inline QString gateOf(const QString& folder, const QString& name) { return QDir(folder).filePath(name + ".gate"); }
inline QString doneOf(const QString& folder, const QString& name) { return QDir(folder).filePath(name + ".done"); }

// Writes the stub `name` into `folder` (executable). The marker appears whole (written
// aside and renamed), one line per start: "<argument count> <working folder>".
inline bool writeStubProgram(const QString& folder, const QString& name, bool waitForGate = false)
{
    QFile stub(QDir(folder).filePath(name));
    if (!stub.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray script = "#!/bin/sh\n"
                        "here=$(dirname \"$0\")\n"
                        "name=$(basename \"$0\")\n"
                        "{ cat \"$here/$name.marker\" 2>/dev/null; echo \"$# $(pwd)\"; } > \"$here/$name.marker.$$\"\n"
                        "mv \"$here/$name.marker.$$\" \"$here/$name.marker\"\n";
    if (waitForGate)
        script += "while [ ! -e \"$here/$name.gate\" ]; do sleep 0.02; done\n"
                  "echo done > \"$here/$name.done\"\n";
    if (stub.write(script) != script.size())
        return false;
    stub.close();
    return stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                               | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                               | QFileDevice::ExeOther);
}

// The marker's lines, empty when the stub has not run.
inline QStringList markerLines(const QString& folder, const QString& name)
{
    QFile marker(markerOf(folder, name));
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(marker.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace launcher::testing
