/*
 * Lets the operator tick lists and sections of the current contest and sends the resulting dossier
 * to a printer, a mail or web pages. The constructor fills the list box from the contest database;
 * each output then reads the ticks afresh, opens the database itself and hands the work to the
 * dossier functions. Printing and web pages also receive makePicture, which loads the map or chart
 * window so that it leaves its picture in the program folder. The program state supplies language,
 * contest and selection, and Busy keeps a second output from starting during the first.
 */
#include "dossier/DossierWindow.h"

#include "dossier/DossierData.h"
#include "dossier/MailBody.h"
#include "dossier/PrintedDossier.h"
#include "printing/MmPrinter.h"
#include "results/ActivityChartWindow.h"
#include "results/MapWindow.h"
#include "results/Selection.h"
#include "schema/ProgramFolder.h"
#include "shell/MailHandoff.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/OutputFiles.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QApplication>

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kx {

const QString DossierWindow::Name = QStringLiteral("Dossier");

namespace dossier {

namespace {

// Keeps the installed asker in a function-local static, built on first use, so setPageAsker works
// however early it is called. An empty function stands for the real file dialog.
PageAsker& pageAsker()
{
    static PageAsker asker;
    return asker;
}

QString askPage(QWidget* parent, const QString& title, const QString& folder)
{
    if (pageAsker())
        return pageAsker()(parent, title, folder);
    // The dialog asks before an existing page is replaced.
    const QString filter = state().Idioma == 0 ? QStringLiteral("Fichero HTML (*.htm)") : QStringLiteral("Fitxer HTML (*.htm)");
    // On cancel Qt returns a null string, which the isEmpty test in writeWebPages catches just
    // like an asker's "".
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

Database contestDb()
{
    // The window has no Database member: the constructor and each output take their own and drop
    // it at the end of their scope.
    return Database::open(QStringLiteral("Contest.mdb"));
}

// Loads the map or chart window unseen in dossier mode; its picture, written
// into the program folder as it loads, is moved to `target`. Any older
// picture is removed first, so a failed load never leaves a stale one.
template <class Window>
bool makePicture(int idLlista, const QString& target, QString* error)
{
    // The window writes to one fixed name, and the selection is program-wide, so pictures have to
    // be made one after another. `error` is written without a null check; callers must pass a
    // valid pointer.
    const QString made = ProgramFolder::file(Window::PictureFile);
    QFile::remove(made);
    // The selection has to be set before the window is built: its constructor gets no arguments,
    // so the list can reach it only through the program state.
    selection::selectForDossier(state(), idLlista);
    { Window window; }
    // The window has been built and destroyed by now, so the file on disk is the only sign that
    // the picture was made.
    if (!QFile::exists(made)) {
        *error = QString::fromUtf8(state().Idioma == 0 ? "no se ha generado la imagen" : "no s'ha generat la imatge");
        return false;
    }
    // QFile::rename refuses to overwrite, so a picture already at the target has to go first. If
    // the move fails, the error text is the target path.
    QFile::remove(target);
    if (!QFile::rename(made, target)) {
        *error = target;
        return false;
    }
    return true;
}

}  // namespace

PageAsker setPageAsker(PageAsker asker)
{
    // Copied out before the new asker is moved in, so a caller can restore the old one by passing
    // the result back to this function.
    PageAsker before = pageAsker();
    pageAsker() = std::move(asker);
    return before;
}

}  // namespace dossier

// Disables the window's controls and shows the busy pointer while an output runs.
class DossierWindow::Busy {
public:
    // The disabled buttons stop clicks, while busy_ stops direct calls to the public output
    // methods.
    explicit Busy(DossierWindow& w) : w_(w)
    {
        w_.busy_ = true;
        w_.setControlsEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Undoes the constructor on every way out of the scope, early returns and exceptions included.
    // Qt keeps override cursors on a stack, so each set needs one restore or the wait pointer
    // would stay.
    ~Busy()
    {
        QApplication::restoreOverrideCursor();
        w_.setControlsEnabled(true);
        w_.busy_ = false;
    }

private:
    DossierWindow& w_;
};

DossierWindow::DossierWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Dossier del concurso"));
    // Closing deletes the window, so it must be created with new and no pointer to it may be used
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* frame2 = new QGroupBox(this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame2);
    auto* all = new QVBoxLayout(frame2);

    label1_ = headingLabel(frame2);
    all->addWidget(label1_);

    auto* middle = new QHBoxLayout;
    all->addLayout(middle, 1);
    auto* left = new QVBoxLayout;
    middle->addLayout(left, 1);
    auto* label11 = new QLabel(QStringLiteral("Seleccione las listas de las que desee el dossier del concurso"), frame2);
    label11->setObjectName(QStringLiteral("Label11"));
    label11->setWordWrap(true);
    left->addWidget(label11);
    list1_ = new QListWidget(frame2);
    list1_->setObjectName(QStringLiteral("List1"));
    left->addWidget(list1_, 1);

    auto* right = new QVBoxLayout;
    middle->addLayout(right);
    auto* label22 = new QLabel(QStringLiteral("De cada lista seleccionada imprimir:"), frame2);
    label22->setObjectName(QStringLiteral("Label22"));
    right->addWidget(label22);
    auto* frame1 = new QGroupBox(frame2);
    frame1->setObjectName(QStringLiteral("Frame1"));
    right->addWidget(frame1);
    right->addStretch();
    auto* boxes = new QVBoxLayout(frame1);
    // Check1 .. Check9 by number; they stand in the frame in print order.
    const struct {
        // The number ties a row to its object name and its slot in checks_; the order of the rows
        // only decides the place on screen.
        int number;
        const char* caption;
        bool ticked;
    } design[] = {
        {1, "Resumen general", true},        {4, "Top 10 DX", true},
        {2, "Resumen QTH locators", true},   {8, "Resumen países DXCC", true},
        {6, "Resumen por distritos EA", true}, {9, "Distancias (0-100 Km, 100-200 Km, etc)", true},
        {5, "Mapa de QTH locator", true},    {7, "Gráfico de actividad por horas", true},
        {3, "Log de QSO's", false},
    };
    // Sized before the loop because the rows are not in numeric order: the second row has number 4
    // and fills checks_[3] while checks_[1] is still null. Each number from 1 to 9 occurs once, so
    // no null is left for sections() or setControlsEnabled().
    checks_.resize(9);
    for (const auto& d : design) {
        auto* box = new QCheckBox(QString::fromUtf8(d.caption), frame1);
        box->setObjectName(QStringLiteral("Check%1").arg(d.number));
        box->setChecked(d.ticked);
        boxes->addWidget(box);
        checks_[d.number - 1] = box;
    }

    auto* bottom = new QHBoxLayout;
    all->addLayout(bottom);
    // Each call appends to the bottom row, so the order of the calls is the order on screen. The
    // format choice stands between E-mail and Web because its layout is added between those two
    // calls.
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), frame2);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
        return b;
    };
    print_ = button("Command1", "Imprimir");
    mail_ = button("Command2", "E-mail");
    auto* format = new QVBoxLayout;
    bottom->addLayout(format);
    auto* label3 = new QLabel(QStringLiteral("Mensaje en formato"), frame2);
    label3->setObjectName(QStringLiteral("Label3"));
    format->addWidget(label3);
    auto* options = new QHBoxLayout;
    format->addLayout(options);
    text_ = new QRadioButton(QStringLiteral("Texto"), frame2);
    text_->setObjectName(QStringLiteral("Option1"));
    // Both radio buttons have frame2 as parent, so Qt makes them exclusive without a button group.
    // mailDossier needs to read only html_.
    text_->setChecked(true);
    html_ = new QRadioButton(QStringLiteral("HTML"), frame2);
    html_->setObjectName(QStringLiteral("Option2"));
    options->addWidget(text_);
    options->addWidget(html_);
    web_ = button("Command3", "Web");
    bottom->addStretch();
    exit_ = button("Command5", "Salir");

    connect(print_, &QPushButton::clicked, this, &DossierWindow::printDossier);
    connect(mail_, &QPushButton::clicked, this, &DossierWindow::mailDossier);
    connect(web_, &QPushButton::clicked, this, &DossierWindow::writeWebPages);
    connect(exit_, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    // Escape goes through the button because click() does nothing while the button is disabled;
    // the key therefore cannot close the window during an output.
    onEscape(this, [this] { exit_->click(); });

    // 11775 x 7740 twips.
    sizeOrMaximise(this, QSize(785, 516));

    const Database db = dossier::contestDb();
    const int contest = state().ConcursActual;
    label1_->setText(dossier::contestDossier(db, contest).denominacio);
    // The id travels with the row as user data, since the title is only for display and nothing
    // here requires titles to differ.
    for (const auto& [id, title] : dossier::activeLists(db, contest)) {
        auto* item = new QListWidgetItem(title, list1_);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Ticks choose the lists, not the highlighted row, so the window opens with no row
    // highlighted.
    list1_->setCurrentRow(-1);

    // Comes after every control has been built with its Spanish caption. Language 0 keeps those
    // captions; any other value has the form translated.
    RegistrarRetols(this);
    if (state().Idioma != 0)
        TraduirFormulari(this);
}

DossierWindow::~DossierWindow() = default;

void DossierWindow::closeEvent(QCloseEvent* event)
{
    // A file dialog can change the working directory of the whole process, so it is set back to
    // the program folder here.
    QDir::setCurrent(ProgramFolder::path());
    // The dossier selection that makePicture sets stays in place between pictures and is ended
    // only when the window closes.
    selection::endDossier(state());
    QWidget::closeEvent(event);
}

void DossierWindow::setControlsEnabled(bool enabled)
{
    // The element type is spelled out because the pointers belong to different classes, and a bare
    // brace list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{list1_, print_, mail_, web_, exit_, text_, html_})
        w->setEnabled(enabled);
    for (QCheckBox* c : checks_)
        c->setEnabled(enabled);
}

dossier::Sections DossierWindow::sections() const
{
    // Turns a box number into its slot: ticked(4) reads checks_[3], the box "Top 10 DX".
    const auto ticked = [this](int n) { return checks_[n - 1]->checkState() == Qt::Checked; };
    dossier::Sections s;
    s.summary = ticked(1);
    s.squares = ticked(2);
    s.log = ticked(3);
    s.top10 = ticked(4);
    s.map = ticked(5);
    s.districts = ticked(6);
    s.chart = ticked(7);
    s.countries = ticked(8);
    s.bands = ticked(9);
    return s;
}

QList<int> DossierWindow::chosenLists() const
{
    // Rows are read from top to bottom, so the order of ticking plays no part. With no tick the
    // result is empty, which printing and mailing test before they start.
    QList<int> ids;
    for (int i = 0; i < list1_->count(); ++i)
        if (list1_->item(i)->checkState() == Qt::Checked)
            ids.append(list1_->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

void DossierWindow::printDossier()
{
    // Tested besides the disabled buttons because the method is public and may be called while
    // events are handled during an output.
    if (busy_)
        return;
    const QList<int> ids = chosenLists();
    if (ids.isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No ha seleccionado ninguna lista para hacer el dossier"),
            QStringLiteral("No ha seleccionat cap llista para fer el dossier"), QString::fromUtf8("No seleccionó lista"),
            QStringLiteral("No seleccionat cap llista"));
        return;
    }
    // Asked only once a list is known to be chosen. A null result ends the method without a
    // message.
    const std::shared_ptr<PrintOutput> output = PrintOutput::ask(this);
    if (!output)
        return;
    bool printed = false;
    {
        // The inner block destroys the printer, then the database, then Busy, so the message below
        // appears with the normal pointer and enabled controls.
        Busy busy(*this);
        const Database db = dossier::contestDb();
        MmPrinter printer(output);
        printed = dossier::printDossiers(printer, db, dossier::contestDossier(db, state().ConcursActual), ids,
                                         sections(), state().Idioma, &dossier::makePicture<MapWindow>,
                                         &dossier::makePicture<ActivityChartWindow>, this);
    }
    // At least one list is chosen here, so false means that no section was ticked. A map or chart
    // whose picture failed still counts as printed, because its page goes out with the title
    // alone.
    if (printed) {
        say(this, MsgIcon::Information, QStringLiteral("Datos enviados a impresora"),
            QStringLiteral("Dades enviades a impressora"), QString::fromUtf8("Fin impresión"),
            QString::fromUtf8("Fi impressió"));
    } else {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No ha seleccionado nada para imprimir"),
            QStringLiteral("No ha seleccionat res per imprimir"), QStringLiteral("!!!!!!"), QStringLiteral("!!!!!!"));
    }
}

void DossierWindow::mailDossier()
{
    if (busy_)
        return;
    const QList<int> ids = chosenLists();
    if (ids.isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No ha seleccionado ninguna lista"),
            QStringLiteral("No ha seleccionat cap llista"), QStringLiteral("Error"), QStringLiteral("Error"));
        return;
    }
    MailMessage message;
    QString error;
    bool sent = false;
    {
        Busy busy(*this);
        const Database db = dossier::contestDb();
        const dossier::ContestDossier contest = dossier::contestDossier(db, state().ConcursActual);
        // One message carries all the chosen lists. Ticks for the map and the chart have no effect
        // on it, as mailBody does not read them.
        QList<dossier::ListDossier> lists;
        for (int id : ids)
            lists.append(dossier::listDossier(db, id, contest.tipusDeControls));
        message.subject = dossier::mailSubject(contest, state().Idioma);
        message.html = html_->isChecked();
        // The format is taken from the message, not from the button again, so the body always
        // matches the html flag sent with it.
        message.body = dossier::mailBody(contest, lists, sections(), message.html);
        sent = mailHandoff().send(message, &error);
    }
    // A sent mail gives no message here. A failure shows the general text, followed by the reason
    // if send supplied one.
    if (!sent) {
        QString es = QStringLiteral("No se ha enviado el e-mail");
        QString ca = QStringLiteral("No s'ha enviat l'e-mail");
        if (!error.isEmpty()) {
            es += QStringLiteral("\n\n") + error;
            ca += QStringLiteral("\n\n") + error;
        }
        say(this, MsgIcon::Information, es, ca, QStringLiteral("Info"), QStringLiteral("Info"));
    }
}

void DossierWindow::writeWebPages()
{
    if (busy_)
        return;
    // Covers the whole run, dialogs included, so the operator cannot change the ticks that the
    // loop below reads row by row.
    Busy busy(*this);
    const Database db = dossier::contestDb();
    const dossier::ContestDossier contest = dossier::contestDossier(db, state().ConcursActual);
    const QString folder = ProgramFolder::file(QStringLiteral("Web"));
    int chosen = 0;
    for (int i = 0; i < list1_->count(); ++i) {
        const QListWidgetItem* item = list1_->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const int id = item->data(Qt::UserRole).toInt();
        const QString title = item->text();
        state().LlistaActual = id;
        // Counted before the dialog, so a cancelled page still counts as a chosen list and the
        // closing warning appears only when nothing was ticked.
        ++chosen;
        const auto noPage = [this, &title] {
            beep();
            say(this, MsgIcon::Information, QStringLiteral("No se generará página Web para ") + title,
                QStringLiteral("No es generarà pàgina Web per ") + title, QStringLiteral("!!!!!!!"),
                QStringLiteral("!!!!!!!"));
        };
        const QString path = dossier::askPage(this, QStringLiteral("Guardar página de ") + title + QStringLiteral(" como..."), folder);
        // Cancelling gives up this list only; the next ticked one still gets its own dialog.
        if (path.isEmpty()) {
            noPage();
            continue;
        }
        const dossier::PagePath page = dossier::pagePath(path);
        const auto mayReplace = [this](const QString& file) {
            return ask(this, QStringLiteral("Ya existe ") + file + QStringLiteral(". ¿Desea reemplazarlo?"),
                       QStringLiteral("Ja existeix ") + file + QStringLiteral(". Voleu substituir-lo?"),
                       QStringLiteral("Guardar como..."), QStringLiteral("Guardar com..."), MsgAnswer::No);
        };
        // The dialog asked about an existing file of the name as typed; a page
        // under its lower-case name, or a link to nothing, is replaced only
        // after asking too.
        const bool dialogAsked = page.path() == QFileInfo(path).absoluteFilePath() && QFile::exists(page.path());
        // With Lista.htm typed and a page path ending in lista.htm the two differ, so an existing
        // lista.htm is asked about here. When both are the same existing file, the question is not
        // repeated.
        if (!dialogAsked && pathTaken(page.path()) && !mayReplace(page.path()))
            continue;
        // Pictures and a background of the user's beside the page go only with the same question.
        const QStringList taken = dossier::filesReplaced(page, sections());
        // Stops at the first No, before writeWebPage is called for this list. With no files to
        // replace, all_of is true and nothing is asked.
        if (!std::all_of(taken.begin(), taken.end(), mayReplace)) {
            noPage();
            continue;
        }
        QString error;
        const QString report = dossier::writeWebPage(contest, dossier::listDossier(db, id, contest.tipusDeControls),
                                                     sections(), state().Idioma, page,
                                                     &dossier::makePicture<MapWindow>,
                                                     &dossier::makePicture<ActivityChartWindow>, &error);
        // An empty report means failure, with the reason in `error`. Otherwise the report is
        // itself the message, already made for the current language and so passed for both. Either
        // way the loop goes on to the next list.
        if (report.isEmpty())
            say(this, MsgIcon::Critical, QStringLiteral("No se ha podido escribir ") + page.path() + QStringLiteral("\n\n") + error,
                QStringLiteral("No s'ha pogut escriure ") + page.path() + QStringLiteral("\n\n") + error,
                QStringLiteral("Error"), QStringLiteral("Error"));
        else
            say(this, MsgIcon::Information, report, report, QString::fromUtf8("Página Web creada"),
                QString::fromUtf8("Pàgina Web creada"));
    }
    if (chosen == 0) {
        beep();
        say(this, MsgIcon::Exclamation, QString::fromUtf8("¡No ha seleccionado ninguna lista!"),
            QStringLiteral("No ha seleccionat cap llista!"), QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
    }
}

void registerDossierWindow()
{
    // The factory builds a new window at each call and keeps no pointer to it; WA_DeleteOnClose
    // frees it.
    MainWindow::registerWindow(DossierWindow::Name, []() -> QWidget* { return new DossierWindow; });
}

}  // namespace kx
