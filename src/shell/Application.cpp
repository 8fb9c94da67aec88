#include "shell/Application.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace kx {

int runKestrelog(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelog"));
    try {
        Schema::layOut(ProgramFolder::path());
    } catch (const DbError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Kestrelog"), e.message());
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrelog"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}

}  // namespace kx
