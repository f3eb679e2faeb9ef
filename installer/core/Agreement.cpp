/*
 * Loads the agreement from the compiled-in Qt resource, registering that resource first; an
 * unreadable resource yields an empty string.
 */
#include "installer/core/Agreement.h"

#include <QFile>

static void registerAgreement() { Q_INIT_RESOURCE(agreement); }

namespace installer {

QString agreementText()
{
    registerAgreement();
    QFile text(QStringLiteral(":/installer/agreement.txt"));
    if (!text.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(text.readAll());
}

} // namespace installer
