#pragma once
// What Nimbrel's window tests share: the window fixture with its test hook, controls by id,
// and a paint counter.
#include "multianalyzer/ui/CNimbrelDlg.h"
#include "platform/Profile.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace nimbrel::testing {

template <class T = QWidget>
T* control(const QWidget& window, const QString& id)
{
    return window.findChild<T*>(id);
}

inline QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

// The pixels of an image that are not fully transparent.
inline int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

// Every window starts with empty recent lists, also when the tests share one process.
inline void clearRecentLists()
{
    platform::ProfileStore profile;
    for (const char* section : {"CNimbrelDlg_Cascade", "CNimbrelDlg_Source"})
        profile.writeBinary(section, "Data", QByteArray());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

class NimbrelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearRecentLists();
        dialog = std::make_unique<CNimbrelDlg>();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    }
    void TearDown() override { dialog.reset(); }

    void click(int id) { control<QAbstractButton>(*dialog, QString::number(id))->click(); }

    platform::RecordingUiHook hook;
    std::unique_ptr<CNimbrelDlg> dialog;
};

} // namespace nimbrel::testing
