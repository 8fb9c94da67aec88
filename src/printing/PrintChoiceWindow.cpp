/*
 * Lets the user tick the contest's summary sheet and the logs of its active lists, then prints the
 * ticked documents through one shared output. The constructor opens the database, build() makes
 * the fixed widgets and load() adds a row for each active list. printChosen() reads ticks and page
 * ranges straight from the widgets kept in lists_, so there is no second copy to keep in step.
 */
#include "printing/PrintChoiceWindow.h"

#include "printing/MmPrinter.h"
#include "printing/PrintButtons.h"
#include "printing/PrintedText.h"
#include "printing/QsoLog.h"
#include "printing/RegionalLog.h"
#include "printing/SummarySheet.h"
#include "schema/Recordset.h"
#include "scoring/Recount.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kx {

const QString PrintChoiceWindow::Name = QStringLiteral("Impresos");

namespace {

const QString kContest = QStringLiteral("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?");
// The order by list number fixes each list's k, and with it the widget names and the order of
// printing.
const QString kLists = QStringLiteral(
    "SELECT [ID LLISTA], [TITOL DE LA LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 "
    "ORDER BY [ID LLISTA]");
const QString kQsoCount = QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?");

// The regional contest, scored with the Catalan counties and the Spanish communities.
constexpr int kRegionalTemplate = 10;

}  // namespace

// The order of the steps counts: load() needs the open database, label3_ and the text of
// rangeTemplate_, which its rows copy as it stands at that moment.
PrintChoiceWindow::PrintChoiceWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Impresión de listas"));
    setModal(true);
    db_ = Database::open(QStringLiteral("Contest.mdb"));
    build();
    // Rows are built after the captions are applied, as their own texts are in the interface language.
    applyWindowTexts(this);
    load();
}

void PrintChoiceWindow::build()
{
    resize(600, 420);
    auto* layout = new QVBoxLayout(this);
    label3_ = new QLabel(this);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setTextFormat(Qt::PlainText);  // the contest's name as typed, never markup
    QFont big = label3_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    label3_->setFont(big);
    layout->addWidget(label3_);
    auto* label1 = new QLabel(QStringLiteral("Seleccione los documentos a imprimir"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label1);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame2"));
    auto* frameLayout = new QVBoxLayout(frame);
    auto* area = new QScrollArea(frame);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Its rows' own boxes take Tab, and it follows them.
    area->setFocusPolicy(Qt::NoFocus);
    auto* sheet = new QWidget(area);
    rows_ = new QVBoxLayout(sheet);
    area->setWidget(sheet);
    frameLayout->addWidget(area);
    layout->addWidget(frame, 1);

    // The hidden caption of the page ranges, which the list rows copy.
    rangeTemplate_ = new QLabel(QStringLiteral("Imprimir de la página             hasta la página"), sheet);
    setArrayMember(rangeTemplate_, QStringLiteral("Label2"), 0);
    rangeTemplate_->hide();

    summary_ = new QCheckBox(QStringLiteral("Hoja resumen (1 página)"), sheet);
    setArrayMember(summary_, QStringLiteral("Check1"), 1);
    summary_->setChecked(true);
    rows_->addWidget(summary_);
    // This stretch must stay the last item of rows_, as addListRow() inserts just ahead of the
    // last item.
    rows_->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addPrintButtons(this, buttons, [this] { printChosen(); });
    layout->addLayout(buttons);
}

// Fills the window for the current contest. When the contest is not found, lists_ stays empty and
// printChosen() then returns at once.
void PrintChoiceWindow::load()
{
    contest_ = state().ConcursActual;
    Recordset contest = db_.query(kContest, {contest_});
    if (contest.isEmpty())
        return;
    label3_->setText(contest.text(QStringLiteral("DENOMINACIO")));
    template_ = int(contest.integer(QStringLiteral("CODI PREDEFINIT")));
    Recordset lists = db_.query(kLists, {contest_});
    // Index 1 of Check1 belongs to the summary box, so list rows count from 2; listBox(),
    // fromPage() and toPage() subtract the same 2.
    int k = 2;
    for (lists.moveFirst(); !lists.eof(); lists.moveNext(), ++k) {
        const int id = int(lists.integer(QStringLiteral("ID LLISTA")));
        addListRow(k, id, lists.text(QStringLiteral("TITOL DE LA LLISTA")),
                   printed::pageCount(db_.scalar(kQsoCount, {id}).toInt()));
    }
}

// pages serves both the caption and the end of the proposed range: 85 QSOs give 3 pages, so the
// row proposes 1 to 3. A list without QSOs gives 0 pages, takes the plural and proposes 1 to 0.
void PrintChoiceWindow::addListRow(int k, int idLlista, const QString& title, int pages)
{
    QWidget* sheet = summary_->parentWidget();
    ListRow row;
    row.idLlista = idLlista;
    const bool one = pages == 1;
    const QString pagesWord = state().Idioma == 1 ? (one ? QStringLiteral(" pàgina)") : QStringLiteral(" pàgines)"))
                                                  : (one ? QStringLiteral(" página)") : QStringLiteral(" páginas)"));
    row.box = new QCheckBox(QStringLiteral("Log de QSO's de %1 (%2").arg(title).arg(pages) + pagesWord, sheet);
    setArrayMember(row.box, QStringLiteral("Check1"), k);
    row.box->setChecked(true);

    // The range caption holds the first page box in its run of blanks.
    const QStringList parts = rangeTemplate_->text().split(QRegularExpression(QStringLiteral("\\s{2,}")));
    // value() gives an empty text instead of failing when the caption has no run of two or more
    // blanks to split at.
    auto* range = new QLabel(parts.value(0), sheet);
    setArrayMember(range, QStringLiteral("Label2"), k);
    row.from = new QLineEdit(QStringLiteral("1"), sheet);
    setArrayMember(row.from, QStringLiteral("Desde"), k);
    row.to = new QLineEdit(QString::number(pages), sheet);
    setArrayMember(row.to, QStringLiteral("Hasta"), k);
    for (QLineEdit* edit : {row.from, row.to}) {
        edit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        edit->installEventFilter(this);
    }
    auto* line = new QHBoxLayout;
    line->setContentsMargins(40, 0, 0, 8);
    line->addWidget(range);
    line->addWidget(row.from);
    line->addWidget(new QLabel(parts.value(1), sheet));
    line->addWidget(row.to);
    line->addStretch(1);

    // With just the summary box and the stretch, count() is 2 and the first list goes in at 1 and
    // 2; that pushes the stretch to 3, where the next list goes.
    const int at = rows_->count() - 1;  // before the closing stretch
    rows_->insertWidget(at, row.box);
    rows_->insertLayout(at + 1, line);
    // Copies the two pointers, since row itself is a local that ends with this call.
    connect(row.box, &QCheckBox::toggled, this, [from = row.from, to = row.to](bool on) {
        from->setEnabled(on);
        to->setEnabled(on);
    });
    lists_ << row;
}

// k runs from 2 to lists_.size() + 1; outside that range these three give null.
QCheckBox* PrintChoiceWindow::listBox(int k) const { return k >= 2 && k - 2 < lists_.size() ? lists_[k - 2].box : nullptr; }
QLineEdit* PrintChoiceWindow::fromPage(int k) const { return k >= 2 && k - 2 < lists_.size() ? lists_[k - 2].from : nullptr; }
QLineEdit* PrintChoiceWindow::toPage(int k) const { return k >= 2 && k - 2 < lists_.size() ? lists_[k - 2].to : nullptr; }

// Selects the text of a page box when it gains focus, then leaves it to the base class whether the
// event goes on.
bool PrintChoiceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            selectAllOnceFocused(edit, static_cast<QFocusEvent*>(event)->reason());
    }
    return QDialog::eventFilter(watched, event);
}

// Collects the missing holder fields in Spanish and Catalan side by side and reports them in one
// message. The contest is read again here, so data entered since the window opened counts; a
// contest no longer found counts as lacking all three fields.
bool PrintChoiceWindow::holderDataComplete()
{
    Recordset contest = db_.query(kContest, {contest_});
    struct Field {
        const char* field;
        const char* es;
        const char* ca;
    };
    const Field fields[] = {
        {"NOM", "- Nombre", "- Nom"},
        {"DIRECCIO", "- Dirección", "- Adreça"},
        {"POBLACIO", "- CP/Población", "- CP/Població"},
    };
    QString missing[2];
    for (const Field& f : fields) {
        if (contest.isEmpty() || contest.text(QString::fromLatin1(f.field)).isEmpty()) {
            missing[0] += QString::fromUtf8(f.es) + QLatin1Char('\r');
            missing[1] += QString::fromUtf8(f.ca) + QLatin1Char('\r');
        }
    }
    // Both languages grow together, so testing one is enough.
    if (missing[0].isEmpty())
        return true;
    // showMessage() is given no text, so both languages and their titles are put in the state
    // first.
    auto& s = state();
    s.Missatge[0] = QStringLiteral("No ha introducido estos datos importantes: \r\r") + missing[0] +
                    QStringLiteral("\rDebe introducir estos datos para poder imprimir la hoja resumen");
    s.Missatge[1] = QStringLiteral("No ha introduit aquestes dades importants: \r\r") + missing[1] +
                    QStringLiteral("\rHa d'introduir aquestes dades per poder imprimir el full resum");
    s.TitolMissatge[0] = s.TitolMissatge[1] = QStringLiteral("!!!!!!!");
    showMessage(this, MsgIcon::Exclamation);
    return false;
}

void PrintChoiceWindow::printChosen()
{
    // Without active lists nothing prints, the summary sheet included.
    if (lists_.isEmpty())
        return;
    if (summary_->isChecked() && !holderDataComplete())
        return;
    bool anyList = false;
    for (const ListRow& row : lists_)
        anyList = anyList || row.box->isChecked();

    try {
        // The output is asked for once, ahead of all documents, so one choice covers them; null
        // means the user cancelled, and nothing has been printed yet.
        std::shared_ptr<PrintOutput> output;
        if (summary_->isChecked() || anyList) {
            output = PrintOutput::ask(this);
            if (!output)
                return;
        }
        const bool regional = template_ == kRegionalTemplate;
        if (summary_->isChecked()) {
            MmPrinter printer(output);
            if (regional)
                ImprimirFullResumComarques(printer, db_, contest_);
            else
                ImprimirFullResum(printer, db_, contest_);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor on every way out of the try block. On an exception it
        // runs before the handler, so the error message shows with the normal cursor.
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        for (const ListRow& row : lists_) {
            if (!row.box->isChecked())
                continue;
            state().LlistaActual = row.idLlista;
            const double first = printed::leadingNumber(row.from->text());
            const double last = printed::leadingNumber(row.to->text());
            // A fresh MmPrinter starts each log with the default font, position and orientation,
            // while the shared output carries on from the document before.
            MmPrinter printer(output);
            if (regional) {
                ImprimirLogComarques(printer, db_, contest_, row.idLlista, first, last, this);
            } else {
                RecalcularMultiplicadors(db_, row.idLlista);
                ImprimirLog(printer, db_, contest_, row.idLlista, first, last, this);
            }
        }
    } catch (const DbError& e) {
        // A failure ends the whole run: later lists are not tried and the closing notice is
        // skipped.
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    } catch (const std::runtime_error& e) {
        sayAsIs(this, MsgIcon::Critical, QString::fromUtf8(e.what()), QStringLiteral("Error"));
        return;
    }
    say(this, MsgIcon::Information, QStringLiteral("Logs enviados a impresora"), QStringLiteral("Logs enviats a impressora"),
        QStringLiteral("Ok"), QStringLiteral("Ok"));
}

}  // namespace kx
