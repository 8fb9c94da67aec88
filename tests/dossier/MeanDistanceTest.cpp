// The average distance per QSO of one list, where two windows define it the
// same way: the log's panel and the printed dossier's summary both average
// the list's valid QSOs, whatever part they were logged in.
#include "dossier/DossierWindow.h"

#include "log/LogWindowFixture.h"
#include "printing/MmPrinter.h"
#include "results/Driving.h"
#include "support/PdfText.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::Qso;

namespace {

class MeanDistanceTest : public test::LogWindowFixture {
protected:
    MeanDistanceTest()
    {
        list = contest.list(test::List().title("144 MHz"));
        contest.qso(list, Qso().call("EA3AAA").locator("JN11AA").qrb(100).dxcc("EA"));
        contest.qso(list, Qso().call("EA3BBB").locator("JN11CC").qrb(201).dxcc("EA"));
        // Logged out of hours: no part holds it, yet it is a valid QSO of the list.
        contest.qso(list, Qso().call("F6CCC").locator("JN12AA").qrb(400).dxcc("F").part(0).at("2026-07-06", "09:00:00"));
        contest.qso(list, Qso().call("EA3AAA").locator("JN11AA").qrb(900).dxcc("EA").duplicate());
        contest.qso(list, Qso().call("EB5DDD").locator("IM99AA").qrb(5000).dxcc("EA").annulled());
        contest.qso(list, Qso().call("EA1EEE").dxcc("EA"));
    }

    // The summary line of the printed dossier of the list, "... N Kms/QSO.".
    QString printedMean()
    {
        QTemporaryDir out;
        PrintOutput::setPdfFolder(out.path());
        {
            DossierWindow d;
            d.show();
            auto* lists = d.findChild<QListWidget*>("List1");
            test::clickAt(lists->viewport(), lists->visualItemRect(lists->item(0)).center());
            test::pressKey(lists, Qt::Key_Space, Qt::NoModifier, " ");
            // The summary alone: no pictures to make.
            for (int n = 2; n <= 9; ++n)
                d.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(n))->setChecked(false);
            test::clickAt(d.findChild<QPushButton*>("Command1"));
            d.close();
        }
        PrintOutput::setPdfFolder(QString());
        const QStringList files = QDir(out.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            return QStringLiteral("no dossier printed");
        const QRegularExpression mean(QStringLiteral("([0-9.,]*) Kms/QSO\\."));
        const test::PdfText pdf(out.filePath(files.first()));
        for (const QString& line : pdf.page(0).lines())
            if (const auto m = mean.match(line); m.hasMatch())
                return m.captured(1);
        return QStringLiteral("no mean printed");
    }
};

TEST_F(MeanDistanceTest, TheLogPanelAndThePrintedDossierShowOneFigure)
{
    open();
    const QString panel = w->label(16)->text();
    EXPECT_EQ(panel, "234");  // (100 + 201 + 400) / 3: no duplicate, annulled or unmeasured QSO
    w->close();
    w.reset();
    EXPECT_EQ(printedMean(), panel);
}

}  // namespace
