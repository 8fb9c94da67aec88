#include "schema/Database.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "tools/MaintenanceWindows.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx {
namespace {

// The compaction and backup windows in both languages show their whole
// texts and the drive found; with KX_SHOTS naming a folder, their pictures
// are left there for a person to look at.
TEST(MaintenanceShots, BothWindowsInBothLanguages)
{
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
        SCOPED_TRACE(idioma);
        CompactionWindow c;
        c.show();
        EXPECT_EQ(test::clippedTexts(&c), QStringList());
        test::pictureForAPerson(&c, QStringLiteral("Optimi-%1").arg(idioma));
        BackupWindow b(nullptr, system.path(), system.filePath("mountinfo"));
        b.show();
        EXPECT_EQ(test::clippedTexts(&b), QStringList());
        EXPECT_EQ(b.findChild<QComboBox*>()->currentText(), "/media/ea3/KXSTICK");
        EXPECT_TRUE(b.findChild<QLabel*>("Label3")->text().endsWith("05/03/2007"));
        test::pictureForAPerson(&b, QStringLiteral("CopiaSeg-%1").arg(idioma));
    }
    state().Idioma = 0;
}

}  // namespace
}  // namespace kx
