#include "upgrader/Installation.h"
#include "upgrader/LiftForm.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Schemalift"));
    // The window's picture comes from the Tango theme when the desktop's own lacks it.
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    kx::upgrade::LiftForm form(kx::upgrade::installationCandidates(), QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
