// Lays out the shipped databases and files of a program folder at build time.
#include "schema/Database.h"
#include "schema/Schema.h"
#include "schema/ShippedFiles.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx-makedb FOLDER\n");
        return 2;
    }
    try {
        const QString folder = QString::fromLocal8Bit(argv[1]);
        kx::Schema::layOut(folder, true);
        kx::ShippedFiles::layOut(folder);
    } catch (const kx::DbError& e) {
        std::fprintf(stderr, "kx-makedb: %s\n", e.what());
        return 1;
    }
    return 0;
}
