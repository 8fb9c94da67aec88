#include "schema/Database.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"
#include "tools/MaintenanceWindows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx {
namespace {

// Pictures of the compaction and backup windows in both languages, for a
// person to look at: KX_SHOTS=<folder> ./test_tools --gtest_filter='MaintenanceShots*'
TEST(MaintenanceShots, BothWindowsInBothLanguages)
{
    if (qEnvironmentVariableIsEmpty("KX_SHOTS"))
        GTEST_SKIP() << "KX_SHOTS not set";
    const QDir out(qEnvironmentVariable("KX_SHOTS"));
    QDir().mkpath(out.path());
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    QTemporaryDir system;
    QDir(system.path()).mkpath("block/sdb");
    QFile flag(system.filePath("block/sdb/removable"));
    flag.open(QIODevice::WriteOnly);
    flag.write("1\n");
    flag.close();
    QFile info(system.filePath("mountinfo"));
    info.open(QIODevice::WriteOnly);
    info.write("30 1 8:17 / /media/ea3/KXSTICK rw - vfat /dev/sdb1 rw\n");
    info.close();
    Database::open("Contest.mdb").exec("UPDATE [Dates] SET [DATA BACKUP] = '2007-03-05'");
    for (int idioma : {0, 1}) {
        state().Idioma = idioma;
        CompactionWindow c;
        c.show();
        EXPECT_TRUE(c.grab().save(out.filePath(QStringLiteral("Optimi-%1.png").arg(idioma))));
        BackupWindow b(nullptr, system.path(), system.filePath("mountinfo"));
        b.show();
        EXPECT_TRUE(b.grab().save(out.filePath(QStringLiteral("CopiaSeg-%1.png").arg(idioma))));
    }
    state().Idioma = 0;
}

}  // namespace
}  // namespace kx
