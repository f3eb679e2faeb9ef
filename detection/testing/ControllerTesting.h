#pragma once
// What the tests of the detecting programs' Start share, with no window: a folder with a file
// that is no cascade and the path of one that is not there, a refusal case of Start, and the
// fixture of a program's controller on its counting sink.
#include "detection/testing/Cascades.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace detection::testing {

// One text Start refuses: the texts, the toast, and whether the loader's reason goes to the
// debug log with the path.
template <class Texts>
struct Refusal {
    const char* name;
    Texts texts;
    const char* toast;
    bool logged = false;
};

// A program's controller on `Sink` (which counts what the runs hand on), beside a folder that
// holds "garbage.xml", a file that is no cascade.
template <class Controller, class Sink>
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QFile file(garbage());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("no cascade here"), 0);
    }
    QString garbage() const { return m_folder.filePath("garbage.xml"); }
    QString missing() const { return m_folder.filePath("missing.xml"); }

    QTemporaryDir m_folder;
    Sink sink;
    Controller controller{sink};
};

} // namespace detection::testing
