#include "upgrader/Installation.h"
#include "upgrader/LiftForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kx::upgrade::LiftForm form(kx::upgrade::installationCandidates(), QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
