#include "upgrader/OldDatabases.h"

#include "shell/Messages.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "upgrader/LiftForm.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

// The upgrader's window shows its whole texts before and after an upgrade;
// with KX_SHOTS naming a folder, its pictures are left there for a person:
//   KX_SHOTS=<folder> ./test_upgrader --gtest_filter='LiftFormShots*'
TEST(LiftFormShots, FoundAndRunning)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.3");
    RecordingMessageSink sink;
    upgrade::LiftForm form({inst.path()}, release.path());
    form.show();
    form.discover();
    EXPECT_EQ(form.installation(), inst.path());
    EXPECT_EQ(clippedTexts(&form), QStringList());
    pictureForAPerson(&form, "LiftForm-found");
    form.upgrade();
    EXPECT_EQ(clippedTexts(&form), QStringList());
    pictureForAPerson(&form, "LiftForm-after");
}

}  // namespace
}  // namespace kx::test
