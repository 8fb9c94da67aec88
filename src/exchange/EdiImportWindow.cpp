/*
 * Lets the user pick EDI files, lists the contests they hold and imports the selected ones. A
 * search runs the file chooser, scans the chosen files into scan_ and adds the new entries to the
 * list; the import then hands scan_ and the selected entries to importEdiContests. A search
 * therefore has to come before an import, and the import button follows the list's selection. Both
 * steps block the window under a wait cursor, and what went wrong is shown in message boxes once
 * the work is over.
 */
#include "exchange/EdiImportWindow.h"

#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx {

namespace {

ImportFileChooser& installedChooser()
{
    // Created on first use and unset until setImportFileChooser fills it; while unset, the Qt file
    // dialogs are used.
    static ImportFileChooser chooser;
    return chooser;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// Hands back the chooser it replaces, so a caller can put the earlier one back with a second call.
ImportFileChooser setImportFileChooser(ImportFileChooser chooser)
{
    return std::exchange(installedChooser(), std::move(chooser));
}

// An empty list means the user cancelled, with one file or many. An installed chooser takes over
// completely and gets the filter in its raw "label|pattern" form.
QStringList chooseImportFiles(QWidget* parent, const QString& title, const QString& filter, bool many)
{
    if (installedChooser())
        return installedChooser()(parent, title, filter, many);
    // The file system is case-sensitive here: each pattern in both cases.
    QString qtFilter = filter;
    qtFilter.replace(QLatin1Char('|'), QLatin1Char('\n'));
    QStringList parts = qtFilter.split(QLatin1Char('\n'));
    QStringList filters;
    // Parts go in pairs of label and pattern: "EDI files (*.EDI)|*.EDI" becomes "EDI files (*.EDI)
    // (*.EDI *.edi)". A last part without a partner is dropped, and Qt wants ";;" between the
    // filters.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(' ') + parts.at(i + 1).toLower() +
                       QLatin1Char(')');
    if (many)
        return QFileDialog::getOpenFileNames(parent, title, QString(), filters.join(QStringLiteral(";;")));
    const QString one = QFileDialog::getOpenFileName(parent, title, QString(), filters.join(QStringLiteral(";;")));
    return one.isEmpty() ? QStringList() : QStringList{one};
}

const QString EdiImportWindow::Name = QStringLiteral("ImportEDI");

EdiImportWindow::EdiImportWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Importar ficheros EDI (REG1TEST)"));
    resize(783, 512);
    auto* v = new QVBoxLayout(this);
    v->addWidget(headingLabel(this, windowTitle()));

    auto* frame1 = new QGroupBox(QStringLiteral("Seleccione el directorio donde se encuentran los ficheros EDI"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* h1 = new QHBoxLayout(frame1);
    QPushButton* searchButton = button(frame1, "Command1", "Buscar ficheros");
    h1->addWidget(searchButton);
    h1->addStretch();
    v->addWidget(frame1);

    auto* frame2 = new QGroupBox(QStringLiteral("Listado de concursos encontrados"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* h2 = new QHBoxLayout(frame2);
    list1_ = new QListWidget(frame2);
    list1_->setObjectName(QStringLiteral("List1"));
    outlinedWhileFocused(list1_);
    // In this mode a plain click toggles one row and leaves the others as they are.
    list1_->setSelectionMode(QAbstractItemView::MultiSelection);
    h2->addWidget(list1_, 1);
    auto* side = new QVBoxLayout;
    QPushButton* all = button(frame2, "Command6", "Seleccionar todos");
    QPushButton* none = button(frame2, "Command5", "Cancelar selección");
    import_ = button(frame2, "Command3", "Importar");
    import_->setEnabled(false);
    side->addWidget(all);
    side->addWidget(none);
    side->addStretch();
    side->addWidget(import_);
    h2->addLayout(side);
    v->addWidget(frame2, 1);

    auto* bottom = new QHBoxLayout;
    busy_ = new QLabel(QStringLiteral("Importando..."), this);
    busy_->setObjectName(QStringLiteral("Label2"));
    busy_->hide();
    bottom->addWidget(busy_);
    bottom->addStretch();
    QPushButton* exit = button(this, "Command4", "Salir");
    bottom->addWidget(exit);
    v->addLayout(bottom);

    connect(searchButton, &QPushButton::clicked, this, &EdiImportWindow::search);
    connect(list1_, &QListWidget::itemSelectionChanged, this, &EdiImportWindow::selectionChanged);
    // Selecting or clearing everything also emits itemSelectionChanged, so the import button
    // follows without code of its own.
    connect(all, &QPushButton::clicked, list1_, &QListWidget::selectAll);
    connect(none, &QPushButton::clicked, list1_, &QListWidget::clearSelection);
    connect(import_, &QPushButton::clicked, this, &EdiImportWindow::import);
    connect(exit, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    // Escape clicks the exit button, so both ways of leaving run the same closing code.
    onEscape(this, [exit] { exit->click(); });
    CentrarForm(this);
    applyWindowTexts(this);
}

void EdiImportWindow::selectionChanged()
{
    import_->setEnabled(!list1_->selectedItems().isEmpty());
}

void EdiImportWindow::search()
{
    const QStringList files = chooseImportFiles(this, QStringLiteral("Select File(s)..."),
                                                QStringLiteral("EDI files (*.EDI)|*.EDI|EDI files (*.LOG)|*.LOG"), true);
    // A cancelled choice leaves the earlier scan and the list as they were.
    if (files.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    scan_ = scanEdiFiles(files);
    QApplication::restoreOverrideCursor();
    for (const QString& entry : scan_.entries) {
        // An entry already listed is not added twice, and rows selected earlier stay selected.
        if (list1_->findItems(entry, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            list1_->addItem(entry);
    }
    QStringList unread;
    // Files that could not be read do not hold back the entries of the others; their errors are
    // gathered into one message.
    for (const EdiScanned& f : scan_.files) {
        if (!f.error.isEmpty())
            unread << f.error;
    }
    if (!unread.isEmpty())
        sayAsIs(this, MsgIcon::Exclamation, unread.join(QLatin1Char('\n')), QStringLiteral("!!!!!!!"));
}

void EdiImportWindow::import()
{
    QStringList entries;
    // Going through the rows gives the entries in list order, which selectedItems() does not
    // promise.
    for (int i = 0; i < list1_->count(); ++i) {
        if (list1_->item(i)->isSelected())
            entries << list1_->item(i)->text();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_->show();
    // The import keeps the event loop from running, so the label must be painted at once; a normal
    // update would wait until the work is over.
    busy_->repaint();
    EdiImportOutcome out;
    // Long work shows how far it has come beside the label.
    const QString busyText = busy_->text();
    try {
        // If opening a database or importing throws DbError, out is still empty, so the error's
        // message becomes its only content and no contest counts as new.
        out = importEdiContests(Database::open(QStringLiteral("Contest.mdb")), Database::open(QStringLiteral("Extres.mdb")),
                                scan_, entries, [this, &busyText](double done) {
                                    // The fraction is cut, not rounded: 0.456 shows as
                                    // "Importando... 45 %". The prefix is the saved busyText, not
                                    // the label's current text, or the percentages would pile up.
                                    busy_->setText(QStringLiteral("%1 %2 %").arg(busyText).arg(int(done * 100)));
                                    busy_->repaint();
                                });
    } catch (const DbError& e) {
        out.errors << e.message();
    }
    busy_->setText(busyText);
    busy_->hide();
    // Each override cursor needs its own restore; done here, the message boxes below appear with
    // the normal cursor.
    QApplication::restoreOverrideCursor();
    // The last new contest becomes the current one; when none was imported, the current contest
    // stays.
    if (!out.contests.isEmpty())
        state().ConcursActual = out.contests.last();
    // Errors and new contests can occur together, since each contest is imported on its own.
    if (!out.errors.isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation,
            QStringLiteral("No se han importado estos concursos:\n\n") + out.errors.join(QLatin1Char('\n')),
            QStringLiteral("No s'han importat aquests concursos:\n\n") + out.errors.join(QLatin1Char('\n')),
            QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
    }
    // Files taken whole although their count said otherwise: each notice is in the language of the run.
    if (!out.notices.isEmpty())
        sayAsIs(this, MsgIcon::Information, out.notices.join(QLatin1Char('\n')), QStringLiteral("Info"));
    // Shown after errors too: it tells that the run has ended, not that every contest was
    // imported.
    say(this, MsgIcon::Information, QStringLiteral("Proceso de importación finalizado"),
        QStringLiteral("Procés d'importació finalitzat"), QStringLiteral("Fin proceso"), QStringLiteral("Fi procés"));
}

}  // namespace kx
