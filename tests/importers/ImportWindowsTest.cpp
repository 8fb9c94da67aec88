#include "DbaseBuilder.h"
#include "importers/ImportWindows.h"
#include "schema/Database.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace kx;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void key(QWidget* w, Qt::Key k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(TacImportWindow, ImportsTheTickedContestsAndSkipsDamagedOnesNamingTheFile)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir root;
    const QByteArray settings = "OWNCALL=EA3XX\r\nOWNWWL=JN11CK\r\nQSOUSED=1\r\nQSOCALCMETHOD=2\r\nQSOPOINTSMULTIPLIER=1\r\n";
    const QByteArray record = "20040501;1405;F5AB;2;599;001;579;002;;JN03AA;;;;;;;;;\r\n";
    writeFile(root.filePath("TL_C_144/TL040501/TL040501.DAT"), settings + "[QSORECORDS]\r\n" + record);
    writeFile(root.filePath("TL_C_144/TL040501/TL040501.SSI"), "PCONTESTNAME=Primavera\r\n");
    writeFile(root.filePath("TL_C_144/TL040612/TL040612.DAT"), settings + "[QSORECORDS]\r\n20040612;99;F5AB\r\n");
    writeFile(root.filePath("TL_C_144/TL040612/TL040612.SSI"), "PCONTESTNAME=Estiu\r\n");

    TacImportWindow w;
    w.show();
    w.setFolder(root.path());
    auto* list = w.findChild<QListWidget*>("List1");
    auto* importButton = w.findChild<QPushButton*>("Command3");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith("2004 JUN 12    Estiu - EA3XX en 144 Mhz."));
    EXPECT_FALSE(importButton->isEnabled());

    click(w.findChild<QPushButton*>("Command1"));
    ASSERT_TRUE(importButton->isEnabled());
    RecordingMessageSink messages;
    click(importButton);

    const Database db = Database::open("Contest.mdb");
    const auto contests = db.select("SELECT [DENOMINACIO], [NUM CONTEST] FROM [Dades generals] WHERE [CODI PREDEFINIT] = 999");
    ASSERT_EQ(contests.size(), 1);
    EXPECT_EQ(contests[0].value(0).toString(), "Primavera (TACLog) - 01/05/2004");
    EXPECT_EQ(state().ConcursActual, contests[0].value(1).toInt());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].box.text.contains("TL040612.DAT")) << messages.shown[0].box.text.toStdString();
    EXPECT_EQ(messages.shown[1].box.text, "Importación finalizada correctamente");

    // Nothing imported: no word of success.
    click(w.findChild<QPushButton*>("Command2"));
    EXPECT_FALSE(importButton->isEnabled());
    list->setCurrentRow(0);
    list->setFocus();
    key(list, Qt::Key_Space, " ");
    ASSERT_EQ(list->item(0)->checkState(), Qt::Checked);
    click(importButton);
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_NE(messages.shown[2].box.text, "Importación finalizada correctamente");
}

TEST(UreImportWindow, ImportsTheTickedContestOfTheFolder)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    test::DbaseBuilder part;
    part.field("INDICATIVO", 'C', 10).field("FECHA", 'D', 8).field("LOCATOR", 'C', 6).record({"EA7XX", "20050507", "IM76AA"});
    writeFile(dir.filePath("tacpart.dbf"), part.bytes());
    test::DbaseBuilder qsos;
    qsos.field("C_FECHA", 'D', 8).field("C_HORA", 'N', 4).field("C_INDI", 'C', 10).field("C_CONT_ENV", 'C', 3)
        .field("C_NUM_ENV", 'N', 4).field("C_CONT_REC", 'C', 3).field("C_NUM_REC", 'N', 4).field("C_MODO", 'C', 3)
        .field("C_LOCATOR", 'C', 6).field("C_CONTROL", 'C', 1);
    qsos.record({"20050507", "1500", "EA7ZZ", "59", "1", "59", "1", "SSB", "IM77AA", ""});
    writeFile(dir.filePath("TacVhfFo.DBF"), qsos.bytes());

    UreImportWindow w;
    w.show();
    w.setFolder(dir.path());
    auto* list = w.findChild<QListWidget*>("List1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Tacita de Plata - EA7XX - 07/05/2005");
    click(w.findChild<QPushButton*>("Command6"));
    RecordingMessageSink messages;
    click(w.findChild<QPushButton*>("Command3"));
    const Database db = Database::open("Contest.mdb");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO] q JOIN [Llistes] l ON l.[ID LLISTA] = q.[ID LLISTA] "
                        "JOIN [Dades generals] g ON g.[NUM CONTEST] = l.[NUM CONTEST] WHERE g.[CODI PREDEFINIT] = 3").toInt(), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, "Importación finalizada correctamente");
}
