// Vorandel, the launcher bar: it runs until its close dot is pressed.
#include "launcher/ui/CMenuSystem.h"
#include "platform/Profile.h"
#include "platform/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::applyApplicationDefaults(QStringLiteral("Vorandel"));
    auto bar = startLauncher(platform::ProfileStore(QStringLiteral("Vorandel")));
    const int code = app.exec();
    bar.reset(); // stores the position while the application still exists
    return code;
}
