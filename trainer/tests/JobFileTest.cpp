/*
 * Tests saving and loading project files. Each save case changes one field of a complete job, so
 * it is refused for exactly one reason, and the data folder must stay empty. The load cases check
 * that only a file matching the saved size and content loads back. They also check that a refused
 * load leaves the file untouched.
 */
#include "trainer/core/JobFile.h"
#include "platform/testing/TestFiles.h"
#include "trainer/tests/TrainerTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using trainer::JobField;
using trainer::JobRecord;
using trainer::LoadJobOutcome;
using trainer::SaveJobOutcome;
using trainer_testing::writeFile;

namespace {

JobRecord fullJob()
{
    // The defaults plus the four required texts make a job that saves.
    JobRecord job = trainer::GetDefaultSettings();
    job[JobField::ProjectName] = "proj";
    job[JobField::PositiveList] = "/lists/pos.txt";
    job[JobField::NegativeList] = "/lists/neg.txt";
    job[JobField::OutputDirectory] = "/out";
    return job;
}

} // namespace

TEST(JobFile, SaveRefusesWhatTheRecordCannotHoldAndWritesNothing)
{
    QTemporaryDir data;
    const struct {
        const char* name;
        JobField field;
        QString value;
        SaveJobOutcome::Kind kind;
        const char* message;
    } cases[] = {
        {"no name", JobField::ProjectName, "", SaveJobOutcome::Kind::Missing, "No can do! Needs a project name."},
        {"no negative", JobField::NegativeList, "", SaveJobOutcome::Kind::Missing,
         "No can do! Needs a negative image directory"},
        {"long output", JobField::OutputDirectory, "/" + QString(126, 'o'), SaveJobOutcome::Kind::TooLong,
         "No can do! Output Directory is longer than 126 characters."},
        {"long setting", JobField::MaxWeakCount, QString(16, '1'), SaveJobOutcome::Kind::TooLong,
         "No can do! Maximum Weak Count is longer than 15 characters."},
        {"slash", JobField::ProjectName, "a/b", SaveJobOutcome::Kind::UnsafeName,
         "No can do! A project name cannot contain / or \\."},
    };
    for (const auto& c : cases) {
        JobRecord job = fullJob();
        job[c.field] = c.value;
        const SaveJobOutcome outcome = trainer::saveJob(data.path(), job);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.message(), c.message) << c.name;
        EXPECT_TRUE(QDir(data.path()).isEmpty()) << c.name;
    }
    // A data folder that cannot be made: nothing is reported saved.
    ASSERT_TRUE(writeFile(data.filePath("file"), "x"));
    const SaveJobOutcome blocked = trainer::saveJob(data.filePath("file/Vorandel"), fullJob());
    EXPECT_EQ(blocked.kind, SaveJobOutcome::Kind::NotWritten);
    EXPECT_EQ(blocked.message(), "No can do! Cannot save proj.");
}

TEST(JobFile, SavedJobsLoadBackAndOtherFilesDoNot)
{
    QTemporaryDir data;
    const JobRecord job = fullJob();
    const SaveJobOutcome saved = trainer::saveJob(data.path(), job);
    ASSERT_TRUE(saved.saved());
    EXPECT_EQ(saved.message(), "proj saved!");
    const QString path = data.filePath("proj.cvproj");
    // A saved project file has a fixed size of 1376 bytes.
    EXPECT_EQ(platform::testing::readFile(path).size(), 1376);

    const LoadJobOutcome loaded = trainer::loadJob(data.path(), "proj");
    ASSERT_TRUE(loaded.loaded());
    EXPECT_EQ(loaded.record, job);
    EXPECT_TRUE(loaded.message().isEmpty());

    const struct {
        const char* name;
        QByteArray bytes;
    } others[] = {{"empty", ""}, {"longer", platform::testing::readFile(path) + "x"}, {"other bytes", QByteArray(1376, 'z')}};
    for (const auto& o : others) {
        ASSERT_TRUE(writeFile(data.filePath("other.cvproj"), o.bytes));
        const LoadJobOutcome outcome = trainer::loadJobFile(data.filePath("other.cvproj"), "other");
        EXPECT_EQ(outcome.kind, LoadJobOutcome::Kind::Unreadable) << o.name;
        // A failed load yields a default record.
        EXPECT_EQ(outcome.record, JobRecord{}) << o.name;
        EXPECT_EQ(outcome.message(), "No can do! Cannot read project other.") << o.name;
        EXPECT_EQ(platform::testing::readFile(data.filePath("other.cvproj")), o.bytes) << o.name; // left as it was
    }
    EXPECT_EQ(trainer::loadJob(data.path(), "missing").kind, LoadJobOutcome::Kind::Unreadable);
    // Loading a missing project creates no file.
    EXPECT_FALSE(QFile::exists(data.filePath("missing.cvproj")));
    // A name with a path part is refused as unsafe.
    EXPECT_EQ(trainer::loadJob(data.path(), "../proj").kind, LoadJobOutcome::Kind::UnsafeName);
}
