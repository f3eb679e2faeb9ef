#pragma once
// Helpers for tests that drive a whole run through Brixtrain's window.
#include "platform/Profile.h"
#include "platform/testing/Wait.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace trainer_testing {

// The status listener binds on loopback, on any free port.
inline void listenOnLoopback()
{
    platform::ProfileStore profile;
    profile.writeBinary("StatusListener", "Address", "127.0.0.1");
    profile.writeInt("StatusListener", "Port", 0);
}

// Fills the Project page as the operator would.
inline void fillProject(CBrixtrainDlg& dlg, const QString& name, const QString& positives, const QString& negatives,
                        const QString& output, const QString& width, const QString& height)
{
    QWidget* project = dlg.findChild<QWidget*>("1025");
    project->findChild<QComboBox*>("1028")->setEditText(name);
    project->findChild<QComboBox*>("1030")->setEditText(positives);
    project->findChild<QComboBox*>("1031")->setEditText(negatives);
    project->findChild<QComboBox*>("1037")->setEditText(output);
    project->findChild<QLineEdit*>("1032")->setText(width);
    project->findChild<QLineEdit*>("1033")->setText(height);
}

// Presses Train and lets events flow until the run has ended (Train works again) or the
// (scaled) limit has passed; says whether it ended.
inline ::testing::AssertionResult trainUntilTheRunEnds(CBrixtrainDlg& dlg, std::chrono::milliseconds limit)
{
    QPushButton* train = dlg.findChild<QPushButton*>("1002");
    QTest::mouseClick(train, Qt::LeftButton);
    return platform::testing::waitUntil([&] { return train->isEnabled(); }, "the run ends (Train works again)", limit);
}

// The lines of the Process page's list box.
inline QStringList processLines(CBrixtrainDlg& dlg)
{
    QStringList lines;
    for (int i = 0; i < dlg.processPage()->listBox()->count(); ++i)
        lines << dlg.processPage()->listBox()->item(i)->text();
    return lines;
}

} // namespace trainer_testing
