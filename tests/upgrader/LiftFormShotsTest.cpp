#include "upgrader/OldDatabases.h"

#include "shell/Messages.h"
#include "support/TempFolder.h"
#include "upgrader/LiftForm.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Pictures of the upgrader's window before and during an upgrade, for a
// person to look at: KX_SHOTS=<folder> ./test_upgrader --gtest_filter='LiftFormShots*'
TEST(LiftFormShots, FoundAndRunning)
{
    if (qEnvironmentVariableIsEmpty("KX_SHOTS"))
        GTEST_SKIP() << "KX_SHOTS not set";
    const QDir out(qEnvironmentVariable("KX_SHOTS"));
    QDir().mkpath(out.path());
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.3");
    RecordingMessageSink sink;
    upgrade::LiftForm form({inst.path()}, release.path());
    form.show();
    form.discover();
    EXPECT_TRUE(form.grab().save(out.filePath("LiftForm-found.png")));
    form.upgrade();
    EXPECT_TRUE(form.grab().save(out.filePath("LiftForm-after.png")));
}

}  // namespace
}  // namespace kx::test
