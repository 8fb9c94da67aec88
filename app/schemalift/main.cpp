#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("Schemalift"),
                             QStringLiteral("Actualización de Kestrelog: no hay pasos pendientes."));
    return 0;
}
