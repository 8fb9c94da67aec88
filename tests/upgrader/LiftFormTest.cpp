/*
 * Drives the upgrader's window as a user would and checks its labels, buttons and messages. Each
 * test builds temporary folders, gives the form a list of places to look in and, except for the
 * last, calls discover(), which finds the installation or asks for it. A click on Command3 then
 * runs the upgrade, and Command5 leaves. Messages are read from a RecordingMessageSink, which can
 * also hold the answers to give.
 */
#include "upgrader/OldDatabases.h"

#include "shell/Messages.h"
#include "results/Driving.h"
#include "support/TempFolder.h"
#include "upgrader/LiftForm.h"
#include "upgrader/Upgrade.h"

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

using kx::upgrade::LiftForm;

// The label must exist, as its text is read straight from the pointer found.
QString labelText(const LiftForm& form, const char* name)
{
    return form.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

QPushButton* button(const LiftForm& form, const char* name)
{
    return form.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(LiftForm, FindsTheInstallationAndUpgradesItOnOk)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.11");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(inst.file("Bckp102.mdb")).open(QIODevice::WriteOnly);
    RecordingMessageSink sink;
    // The first place does not exist, so the search has to go on to the second.
    LiftForm form({"/nonexistent/kestrelog", inst.path()}, release.path());
    form.show();
    EXPECT_EQ(form.windowTitle(), "Actualización de versión");
    EXPECT_EQ(labelText(form, "Label4"), "2.17");
    EXPECT_FALSE(button(form, "Command3")->isEnabled());

    form.discover();
    EXPECT_EQ(form.installation(), inst.path());
    EXPECT_EQ(labelText(form, "Label2"), "2.11");
    // The old backup goes during discover(), before the user has agreed to the upgrade.
    EXPECT_FALSE(QFile::exists(inst.file("Bckp102.mdb")));
    ASSERT_TRUE(button(form, "Command3")->isEnabled());

    test::clickAt(button(form, "Command3"));
    EXPECT_TRUE(form.ended());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Database::openFile(inst.contestFile()).scalar("SELECT [VERSIO] FROM [Versio]").toString(), "2.17");
    // The check above opened the file itself, so it is closed again before inst goes out of scope.
    Database::closeFile(inst.contestFile());
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_EQ(sink.shown.last().box.title, "Novedades de esta versión");
}

// An unknown version is still found and shown, and OK stays enabled. Only the click reports it,
// after which the form stays open with Label5 empty.
TEST(LiftForm, OkOnAnInstallationOfAnUnknownVersionSaysSo)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.18");
    RecordingMessageSink sink;
    LiftForm form({inst.path()}, release.path());
    form.show();
    form.discover();
    EXPECT_EQ(labelText(form, "Label2"), "2.18");
    ASSERT_TRUE(button(form, "Command3")->isEnabled());
    test::clickAt(button(form, "Command3"));
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].box.text, upgrade::notKnownText("2.18"));
    // The line above compares with the function that makes the text, so it would pass even if the
    // version were missing from it.
    EXPECT_TRUE(sink.shown[0].box.text.contains("2.18"));
    EXPECT_FALSE(form.ended());
    EXPECT_TRUE(button(form, "Command3")->isEnabled());
    EXPECT_EQ(labelText(form, "Label5"), "");
}

TEST(LiftForm, AsksForTheProgramFileWhenNoneIsFound)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.16");
    RecordingMessageSink sink;
    LiftForm form({}, release.path());
    QStringList asked;
    // Counts its calls and returns a file, while the form is expected to take the folder that
    // holds it.
    form.setFileChooser([&](QWidget*) {
        asked << "asked";
        return inst.file("Predefinidos.mdb");  // any file of the folder
    });
    form.discover();
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown.first().box.title, "No se localiza Kestrelog");
    EXPECT_TRUE(sink.shown.first().beeped);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(form.installation(), inst.path());
    EXPECT_EQ(labelText(form, "Label2"), "2.16");
    EXPECT_FALSE(form.ended());
}

TEST(LiftForm, EndsWhenTheUserDoesNotPointAtTheProgram)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    // The user either cancels the message that asks for the program, or accepts it and then
    // cancels the file dialog. Both must end in the same refusal.
    const struct {
        const char* name;
        MsgAnswer answer;
        QString chosen;
    } cases[] = {{"cancel the question", MsgAnswer::Cancel, "x"}, {"cancel the dialog", MsgAnswer::Ok, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink and form for each case, so the count of two messages, the question and the
        // refusal, starts from zero.
        RecordingMessageSink sink;
        sink.answers = {c.answer};
        LiftForm form({}, release.path());
        form.setFileChooser([&](QWidget*) { return c.chosen; });
        form.show();
        form.discover();
        ASSERT_EQ(sink.shown.size(), 2);
        EXPECT_EQ(sink.shown.at(1).box.title, "No se actualiza");
        EXPECT_EQ(sink.shown.at(1).box.text, "No se puede actualizar su versión de Kestrelog");
        EXPECT_TRUE(form.ended());
        EXPECT_FALSE(button(form, "Command3")->isEnabled());
    }
}

// Leaving must work without discover() having been called.
TEST(LiftForm, SalirEndsTheProgram)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    LiftForm form({}, release.path());
    form.show();
    test::clickAt(button(form, "Command5"));
    EXPECT_TRUE(form.ended());
}

}  // namespace
}  // namespace kx::test
