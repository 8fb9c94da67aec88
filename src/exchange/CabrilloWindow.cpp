/*
 * Shows the Cabrillo logs of the current contest on tabs, lets the user correct their name and
 * address lines, and writes them to a chosen folder. The constructor creates the widgets, then
 * fills logs_ once from the database and adds the pages. Typing in a box changes the log in logs_
 * and repeats the new line in the list on screen. The export writes logs_, not the widgets, so
 * both must stay in step. Tab i stands for logs_[i] throughout.
 */
#include "exchange/CabrilloWindow.h"

#include "exchange/ExportMail.h"
#include "exchange/ExportWindows.h"
#include "schema/ProgramFolder.h"
#include "shell/InputFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kx {

const QString CabrilloWindow::Name = QStringLiteral("ExportCabrilloURE");

namespace {

// Tab title that doubles as a marker: generate() gives it to the page that has no log, and
// tabChanged() compares against it to disable that page.
const QString kNoList = QStringLiteral("<Null>");

}  // namespace

CabrilloWindow::CabrilloWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Exportar Cabrillo - URE"));
    setModal(true);
    build();
    // build() has to run first, as it creates the folder chooser, the image label and the tabs
    // used from here on.
    folders_->setFolder(FolderChooser::startFolder());
    if (ProgramFolder::exists(QStringLiteral("URELOGO.BMP"))) {
        image1_->setPixmap(QPixmap::fromImage(readInputImage(ProgramFolder::file(QStringLiteral("URELOGO.BMP")))));
        image1_->show();
    }
    generate();
    applyWindowTexts(this);
    tabs_->setCurrentIndex(0);
    // Called directly because currentChanged is not emitted when page 0 is already current.
    tabChanged(0);
}

void CabrilloWindow::build()
{
    resize(780, 560);
    auto* v = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    ctrlTabTurnsPages(tabs_);
    v->addWidget(tabs_, 1);
    // Connected before any page exists, so tabChanged() can already run while generate() adds the
    // first one.
    connect(tabs_, &QTabWidget::currentChanged, this, &CabrilloWindow::tabChanged);

    auto* bottom = new QHBoxLayout;
    folders_ = new FolderChooser(this);
    folders_->setMinimumHeight(120);
    folders_->setMaximumHeight(200);
    bottom->addWidget(folders_, 1);
    auto* right = new QVBoxLayout;
    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    // Stays hidden unless the constructor finds the logo file, so that no empty label takes up
    // room.
    image1_->hide();
    right->addWidget(image1_);
    const MailChoice mail = addMailChoice(this, right, "Label5", "Option1", "Option2");
    check2_ = mail.send;
    option2_ = mail.html;
    auto* buttons = new QHBoxLayout;
    auto* command3 = new QPushButton(QStringLiteral("Exportar"), this);
    command3->setObjectName(QStringLiteral("Command3"));
    auto* command5 = new QPushButton(QStringLiteral("Salir"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    buttons->addWidget(command3);
    buttons->addWidget(command5);
    right->addStretch();
    right->addLayout(buttons);
    bottom->addLayout(right);
    v->addLayout(bottom);
    connect(command3, &QPushButton::clicked, this, &CabrilloWindow::exportFiles);
    connect(command5, &QPushButton::clicked, this, &QDialog::reject);
}

void CabrilloWindow::generate()
{
    logs_ = cabrilloLogs(ExportSource(Database::open(QStringLiteral("Contest.mdb")), state().ConcursActual));
    // A contest without active lists still shows one empty tab.
    const int count = std::max<int>(1, logs_.size());
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < count; ++i) {
        auto* page = new QWidget(tabs_);
        auto* g = new QGridLayout(page);
        auto* list = new QListWidget(page);
        setArrayMember(list, QStringLiteral("List1"), i);
        list->setFont(fixed);
        g->addWidget(list, 0, 0, 1, 2);
        const CabrilloLog* log = i < logs_.size() ? &logs_.at(i) : nullptr;
        if (log)
            list->addItems(log->lines);
        // In the box order setCabrilloNameLine() expects: 0 is the name, 1 to 3 are the address
        // lines.
        const QString values[4] = {log ? log->name : QString(), log ? log->address : QString(),
                                   log ? log->city : QString(), log ? log->country : QString()};
        for (int box = 0; box < 4; ++box) {
            auto* label = new QLabel(box == 0 ? QStringLiteral("Nombre") : QString::fromUtf8("Dirección"), page);
            setArrayMember(label, box == 0 ? QStringLiteral("Label1") : QStringLiteral("Label%1").arg(box + 1), i);
            auto* edit = new QLineEdit(values[box], page);
            setArrayMember(edit, QStringLiteral("Text%1").arg(box + 1), i);
            label->setBuddy(edit);
            g->addWidget(label, box + 1, 0);
            g->addWidget(edit, box + 1, 1);
            // Connected after the edit has its starting text, so filling the box does not count as
            // an edit. The handler keeps the index i, not the log pointer, and looks the log up in
            // logs_ each time.
            connect(edit, &QLineEdit::textChanged, this, [this, i, box, list](const QString& text) {
                // The boxes of the empty page have no log behind them.
                if (i >= logs_.size())
                    return;
                QStringList& lines = logs_[i].lines;
                setCabrilloNameLine(lines, box, text);
                // Box 2, the city, gives entry 6 + 2 = 8, the second ADDRESS line. The list shows
                // one item per line, so the same entry serves both.
                const int entry = CabrilloNameLine + box;
                if (entry < list->count())
                    list->item(entry)->setText(lines.at(entry));
            });
        }
        tabs_->addTab(page, log ? log->fileName : kNoList);
    }
}

void CabrilloWindow::tabChanged(int index)
{
    QWidget* page = tabs_->widget(index);
    // The index is -1, and the page null, when no tab is left.
    if (page)
        page->setEnabled(tabs_->tabText(index) != kNoList);
}

// A tab without a log, or an index out of range, gives an empty list.
QStringList CabrilloWindow::lines(int tab) const
{
    return tab >= 0 && tab < logs_.size() ? logs_.at(tab).lines : QStringList();
}

void CabrilloWindow::exportFiles()
{
    QStringList written;
    // Remembered before writing, so the choice is kept even when the export fails.
    FolderChooser::remember(folders_->folder());
    try {
        written = writeCabrilloLogs(folders_->folder(), logs_);
    } catch (const ExportError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        // Leaves before the success message and the mail; `written` is still empty, as the call
        // threw before it could be assigned.
        return;
    }
    tabs_->setCurrentIndex(0);
    QString names;
    for (const QString& f : written)
        names += QDir::toNativeSeparators(f) + QLatin1Char('\n');
    say(this, MsgIcon::Information, QStringLiteral("Se han generado los ficheros: \n\n") + names,
        QStringLiteral("S'han generat els fitxers: \n\n") + names, QStringLiteral("Ok"), QStringLiteral("Ok"));
    // The files are on disk by now, so a database error here is only shown and the export stands.
    if (check2_->isChecked()) {
        try {
            mailExportedFiles(this, ExportSource(Database::open(QStringLiteral("Contest.mdb")), state().ConcursActual),
                              option2_->isChecked(), written);
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    }
    tabs_->setCurrentIndex(0);
}

}  // namespace kx
