/*
 * Registers the launcher's Qt resource on the first call only; later calls find the function-local
 * static already set.
 */
#include "launcher/ui/Artwork.h"

#include <QtGlobal>

static void registerLauncherResource() { Q_INIT_RESOURCE(launcher); }

namespace launcher {

void registerArtwork()
{
    static const bool registered = (registerLauncherResource(), true);
    Q_UNUSED(registered);
}

} // namespace launcher
