// The export dialog typed at as an operator types, through the window
// system: a program of its own on a virtual X server with a window manager,
// its keys pressed through XTest.
#include "exchange/ExportWindows.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/XServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

namespace kx {
namespace {

const char* const kFolder = "KX_EXPORTKEYS_FOLDER";

// What the operator sees of the dialog, as "key=value" fields.
QMap<QString, QString> fields(const QString& line)
{
    QMap<QString, QString> out;
    for (const QString& f : line.split(u'\t').mid(1))
        out.insert(f.section(u'=', 0, 0), f.section(u'=', 1));
    return out;
}

}  // namespace

// The EDI export dialog, shown on the server; answers "state" with the
// focused control, the name typed and the chosen folder.
KX_CHILD(::testing::Test, ExportDialogOnX)
{
    const QString where = qEnvironmentVariable(kFolder);
    if (where.isEmpty())
        GTEST_SKIP() << "runs only as the program of the export keys test";
    Database::closeAll();
    ProgramFolder::setPath(where);
    setMessageSink(nullptr);
    state().Idioma = 0;
    state().FormatExport = QStringLiteral("EDI");
    ExportDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // Ready once the server's keys reach the dialog.
    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (QGuiApplication::focusWindow() == dialog.windowHandle() && QApplication::focusWidget()) {
            ready.stop();
            std::printf("READY\n");
            std::fflush(stdout);
        }
    });
    ready.start();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(name, nullptr);
    test::answerParent([&](const QByteArray&) {
        const QWidget* focus = QApplication::focusWidget();
        return QStringList{QStringLiteral("STATE"), QStringLiteral("focus=") + (focus ? focus->objectName() : QString()),
                           QStringLiteral("name=") + name->text(),
                           QStringLiteral("folder=") + dialog.folders()->folder()}
            .join(u'\t');
    });
}

// The dialog opens with the keys in the name box, and letters typed at the
// drive and folder lists choose no folder: the export goes where it showed.
TEST(ExportDialogKeys, TheNameTakesTheKeysAndTheFolderStaysWhereItWas)
{
    static test::XServer managed(true);
    ASSERT_TRUE(managed.running()) << managed.error().toStdString();
    test::XKeyboard keyboard(managed.display());
    ASSERT_TRUE(keyboard.connected());
    keyboard.pointTo(1365, 899);
    test::ProgramFolderFixture folder;
    const QString exportFolder = QFileInfo(folder.file(QStringLiteral("Export"))).absoluteFilePath();
    QDir().mkpath(exportFolder);

    QProcessEnvironment env = managed.environment();
    env.insert(QString::fromLatin1(kFolder), folder.path());
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test::startChild(program, QStringLiteral("ExportDialogOnX"), env);
    const auto quit = qScopeGuard([&] {
        program.write("quit\n");
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished(5000);
    });
    ASSERT_FALSE(test::lineFrom(program, "READY", 30000).isEmpty()) << "the dialog did not come up";
    const auto look = [&] { return fields(test::ask(program, "state", "STATE")); };
    // Waits until the dialog shows `value` in `field`; the last look.
    const auto waitFor = [&](const QString& field, const QString& value) {
        QMap<QString, QString> now;
        QElapsedTimer waited;
        waited.start();
        do
            now = look();
        while (now.value(field) != value && waited.elapsed() < 15000);
        return now;
    };

    EXPECT_EQ(look().value("focus"), "Text1");
    keyboard.type(QStringLiteral("med"), 10);
    EXPECT_EQ(waitFor("name", "med").value("name"), "med");
    // On through the drive list and the folder tree, typing at each; the tick
    // box after them takes the last Tab once every key before it is done.
    keyboard.type(QStringLiteral("⇥usr⇥usr⇥"), 10);
    const QMap<QString, QString> after = waitFor("focus", "Check2");
    EXPECT_EQ(after.value("focus"), "Check2");
    EXPECT_EQ(after.value("name"), "med");
    EXPECT_EQ(after.value("folder"), exportFolder);
}

}  // namespace kx
