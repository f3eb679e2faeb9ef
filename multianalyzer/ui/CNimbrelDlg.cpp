#include "multianalyzer/ui/CNimbrelDlg.h"

#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"

#include <QIcon>
#include <QPushButton>

// The images live in this static library; they must be registered before the first use.
static void registerNimbrelImages() { Q_INIT_RESOURCE(nimbrel); }

CNimbrelDlg::CNimbrelDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    registerNimbrelImages();
    setWindowTitle(QStringLiteral("Nimbrel"));
    setWindowIcon(QIcon(QStringLiteral(":/nimbrel/128.png")));
    resize(kClientWidth, kClientHeight);

    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setAutoDefault(false);
    platform::setControlId(done, 2, this);
    done->setGeometry(platform::dluRect(384, 342, 50, 14));
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
}

CNimbrelDlg::~CNimbrelDlg() = default;
