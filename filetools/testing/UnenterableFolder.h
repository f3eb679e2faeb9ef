#pragma once
// A source folder the operator may list but not enter (mode 0444), two ways: the real folder
// mode, which only holds for a user other than root, and the entry seam, which fails every
// look at an entry and every move as such a folder does, for root too.
#include "filetools/EntryAccess.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace filetools::testing {

enum class Unenterable { Seam, Mode0444 };

inline std::string unenterableName(const ::testing::TestParamInfo<Unenterable>& info)
{
    return info.param == Unenterable::Seam ? "Seam" : "Mode0444";
}

// Whether this process can make the folder that way (root enters a folder of mode 0444).
inline bool canMakeUnenterable(Unenterable way) { return way == Unenterable::Seam || ::geteuid() != 0; }

// Runs `job` while `folder` cannot be entered, then makes it usable again.
template <class Job>
void whileUnenterable(Unenterable way, const QString& folder, Job job)
{
    if (way == Unenterable::Seam) {
        ScopedEntryFailures failing([](const QString&) { return true; });
        job();
        return;
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    job();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace filetools::testing
