/*
 * Exercises the round trip of window captions through the [Retols] table. RegistrarRetols adds
 * rows for the texts of a window that have none yet, and TraduirFormulari puts the flagged rows of
 * the current language back onto the controls. TestWindow supplies the controls, captionsOf reads
 * rows back and addRow plants translations, which must be in the table before TraduirFormulari
 * runs. Language and the TraduintForm flag live in the shared state(), so the fixture resets them
 * before each of its tests. Control arrays and the texts of Qt's standard buttons are checked at
 * the end.
 */
#include "shell/Translation.h"

#include "schema/Database.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

using namespace kx;

namespace {

// A window with one control of every kind that has texts in Retols.
struct TestWindow {
    // Owns the whole tree: the raw pointers below refer to objects parented under this widget and
    // die with it.
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    QMenu* menu = nullptr;
    QAction* exit = nullptr;
    QLabel* label = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QRadioButton* option = nullptr;
    QGroupBox* frame = nullptr;
    QCheckBox* check = nullptr;
    QList<QLabel*> array;
    QStandardItemModel* model = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* band = nullptr;
    QAction* newContest = nullptr;
    QAction* open = nullptr;
    QAction* toolOnly = nullptr;

    // The name becomes the FORMULARI value of the rows, so the same set of controls can stand in
    // for different forms, such as "Prova" and "LogQSOs".
    explicit TestWindow(const QString& name)
    {
        w->setObjectName(name);
        w->setWindowTitle("Ventana de prueba");
        auto* layout = new QVBoxLayout(w.get());

        auto* bar = new QMenuBar(w.get());
        menu = bar->addMenu("&Archivo");
        menu->setObjectName("M_Archivo");
        exit = menu->addAction("&Salir");
        exit->setObjectName("M_Salir");

        label = new QLabel("Nombre", w.get());
        label->setObjectName("Label1");
        ok = new QPushButton("&Aceptar", w.get());
        ok->setObjectName("Command1");
        // The one push button with a tip. Command2 has none, and recording is expected to write no
        // TOOLTIPTEXT row for it.
        ok->setToolTip("Guarda los datos");
        cancel = new QPushButton("Cancelar", w.get());
        cancel->setObjectName("Command2");
        option = new QRadioButton("Todos", w.get());
        option->setObjectName("Option1");
        frame = new QGroupBox("Opciones", w.get());
        frame->setObjectName("Frame1");
        check = new QCheckBox("Sólo válidos", frame);
        check->setObjectName("Check1");
        for (int i = 0; i < 3; ++i) {
            auto* l = new QLabel(QStringList{"Uno", "Dos", "Tres"}.at(i), w.get());
            // Three labels share the name Label2 and differ by index. They also share one row in
            // the table, which takes the text of member 0, "Uno".
            setArrayMember(l, "Label2", i);
            array << l;
        }

        auto* grid = new QTableView(w.get());
        grid->setObjectName("DBGrid1");
        model = new QStandardItemModel(0, 3, grid);
        // The field name, not the position, becomes COLUMNA for a grid. The empty name in the
        // middle marks a column bound to no field; it gets no row and its caption "Libre" stays as
        // designed.
        const QStringList fields{"INDICATIU", "", "QTH LOCATOR"};
        const QStringList captions{"Indicativo", "Libre", "Locator"};
        for (int c = 0; c < 3; ++c) {
            model->setHeaderData(c, Qt::Horizontal, captions.at(c), Qt::DisplayRole);
            model->setHeaderData(c, Qt::Horizontal, fields.at(c), FieldNameRole);
        }
        grid->setModel(model);

        tabs = new QTabWidget(w.get());
        tabs->setObjectName("SSTab1");
        tabs->addTab(new QWidget, "General");
        auto* page = new QWidget;
        tabs->addTab(page, "Listas");
        // Sits on a tab page rather than directly on the window, so recording and translating have
        // to reach nested controls too.
        band = new QLabel("Banda", page);
        band->setObjectName("Label64");

        auto* toolbar = new QToolBar(w.get());
        toolbar->setObjectName("Toolbar1");
        newContest = toolbar->addAction("Nuevo");
        // This button gets its COLUMNA from the key property, while "Abrir" below has just an
        // object name. Both ways have to lead to a row.
        newContest->setProperty(ToolbarKeyProperty, "NUEVO");
        newContest->setToolTip("Nuevo concurso");
        // The separator here and the combo box action below have names but no texts to translate,
        // and the expected rows contain neither.
        toolbar->addSeparator()->setObjectName("SEP");
        open = toolbar->addAction("Abrir");
        open->setObjectName("ABRIR");
        toolbar->addWidget(new QComboBox)->setObjectName("SITIO");
        // An action of the window that only sits on the toolbar is no menu item.
        toolOnly = new QAction("Imprimir", w.get());
        toolOnly->setObjectName("IMPRIMIR");
        toolbar->addAction(toolOnly);

        // Another window owned by this one keeps its own texts.
        auto* dialog = new QDialog(w.get());
        dialog->setObjectName("Dialeg");
        (new QLabel("Otro", dialog))->setObjectName("Label9");

        // The layout takes the direct children except the dialog, which is a window of its own,
        // and the menu bar. Controls inside the frame or the tabs are not direct children and stay
        // where they are.
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c != dialog && c != bar)
                layout->addWidget(c);
    }
};

using Key = std::tuple<QString, QString, QString>;  // CONTROL, COLUMNA, PROPIETAT
using Rows = std::map<Key, QString>;                // -> RETOL

// Reads back the rows of one form and language. It suits rows written by recording, not planted
// ones: a row with traduir set, or with an INDEX other than -1, fails the calling test.
Rows captionsOf(const QString& form, int lang)
{
    Rows rows;
    const Database db = Database::open("Extres.mdb");
    for (const QSqlRecord& r : db.select("SELECT * FROM [Retols] WHERE [FORMULARI] = ? AND [IDIOMA] = ?", {form, lang})) {
        EXPECT_EQ(r.value("INDEX").toInt(), -1);
        EXPECT_EQ(r.value("traduir").toInt(), 0);
        rows[{r.value("CONTROL").toString(), r.value("COLUMNA").toString(), r.value("PROPIETAT").toString()}] =
            r.value("RETOL").toString();
    }
    return rows;
}

// Plants one translation, with INDEX fixed at -1 as in recorded rows. OR REPLACE lets it overwrite
// a row that has the same unique key instead of failing on it.
void addRow(int lang, const QString& form, const QString& control, const QString& column, const QString& property,
            const QString& text, bool flagged)
{
    Database::open("Extres.mdb")
        .exec("INSERT OR REPLACE INTO [Retols] ([IDIOMA], [FORMULARI], [CONTROL], [INDEX], [COLUMNA], [PROPIETAT], [RETOL], "
              "[traduir]) VALUES (?, ?, ?, -1, ?, ?, ?, ?)",
              {lang, form, control, column, property, text, flagged ? 1 : 0});
}

// GoogleTest builds a new fixture object for each test, so folder is constructed before SetUp runs
// and destroyed after TearDown.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state().Idioma = 0;
        state().TraduintForm = false;
    }
    // state() outlives the test, so a language left at 1 would leak into whatever test runs next
    // in the process.
    void TearDown() override { state().Idioma = 0; }
    test::ProgramFolderFixture folder;
};

// What recording a fresh "Prova" window has to produce, keyed by control, column and property. The
// window's own caption is filed under the form name, and tabs use their position as column.
// Toolbar buttons get a TOOLTIPTEXT row even without a tip; it is empty, although
// QAction::toolTip() falls back to the action's text.
const Rows kSpanishRows{
    {{"Prova", "0", "CAPTION"}, "Ventana de prueba"},
    {{"M_Archivo", "0", "CAPTION"}, "&Archivo"},
    {{"M_Salir", "0", "CAPTION"}, "&Salir"},
    {{"Label1", "0", "CAPTION"}, "Nombre"},
    {{"Command1", "0", "CAPTION"}, "&Aceptar"},
    {{"Command1", "0", "TOOLTIPTEXT"}, "Guarda los datos"},
    {{"Command2", "0", "CAPTION"}, "Cancelar"},
    {{"Option1", "0", "CAPTION"}, "Todos"},
    {{"Frame1", "0", "CAPTION"}, "Opciones"},
    {{"Check1", "0", "CAPTION"}, "Sólo válidos"},
    {{"Label2", "0", "CAPTION"}, "Uno"},
    {{"DBGrid1", "INDICATIU", "CAPTION"}, "Indicativo"},
    {{"DBGrid1", "QTH LOCATOR", "CAPTION"}, "Locator"},
    {{"SSTab1", "0", "CAPTION"}, "General"},
    {{"SSTab1", "1", "CAPTION"}, "Listas"},
    {{"Label64", "0", "CAPTION"}, "Banda"},
    {{"Toolbar1", "NUEVO", "CAPTION"}, "Nuevo"},
    {{"Toolbar1", "NUEVO", "TOOLTIPTEXT"}, "Nuevo concurso"},
    {{"Toolbar1", "ABRIR", "CAPTION"}, "Abrir"},
    {{"Toolbar1", "ABRIR", "TOOLTIPTEXT"}, ""},
    {{"Toolbar1", "IMPRIMIR", "CAPTION"}, "Imprimir"},
    {{"Toolbar1", "IMPRIMIR", "TOOLTIPTEXT"}, ""},
};

TEST_F(TranslationTest, RecordsEveryTextOnceAndLeavesTheWindowAlone)
{
    TestWindow t("Prova");
    RegistrarRetols(t.w.get());
    const Rows rows = captionsOf("Prova", 0);
    for (const auto& [key, text] : kSpanishRows) {
        SCOPED_TRACE((std::get<0>(key) + "/" + std::get<1>(key) + "/" + std::get<2>(key)).toStdString());
        ASSERT_TRUE(rows.count(key));
        EXPECT_EQ(rows.at(key), text);
    }
    // With each expected key found above, equal sizes prove that there are no extra rows, for
    // instance for the unbound column or the combo box.
    EXPECT_EQ(rows.size(), kSpanishRows.size());
    // The dialog is a child object of the window, but its label must not be recorded under its own
    // form either.
    EXPECT_TRUE(captionsOf("Dialeg", 0).empty());
    EXPECT_EQ(t.w->windowTitle(), "Ventana de prueba");
    // The array shares a row that says "Uno", so a member still showing "Tres" proves that
    // recording does not write back to the controls.
    EXPECT_EQ(t.array.at(2)->text(), "Tres");
    EXPECT_EQ(t.newContest->text(), "Nuevo");

    // A second load adds nothing; a caption changed since keeps its old row.
    t.label->setText("Apellido");
    RegistrarRetols(t.w.get());
    // The label now says "Apellido" but its row must still say "Nombre": an existing row wins over
    // the current text.
    EXPECT_EQ(captionsOf("Prova", 0), rows);

    // A control added to the design gets its row.
    auto* extra = new QCheckBox("Nuevo control", t.w.get());
    extra->setObjectName("Check2");
    RegistrarRetols(t.w.get());
    const Rows grown = captionsOf("Prova", 0);
    EXPECT_EQ(grown.size(), rows.size() + 1);
    EXPECT_EQ(grown.at({"Check2", "0", "CAPTION"}), "Nuevo control");
}

TEST_F(TranslationTest, ARowAddedMeanwhileByAnotherStationIsLeftAsItIs)
{
    TestWindow t("Prova");
    // The other station's row lands between our look and our write. The
    // trigger lives as long as this connection is held open.
    const Database db = Database::open("Extres.mdb");
    // SQLite keeps a temporary trigger private to the connection that made it. Just before the
    // Label1 row goes in, it inserts one with the same key and another text, so the pending insert
    // meets a row that was absent when recording looked. The NOT EXISTS test keeps it from firing
    // again once that row is there.
    db.exec("CREATE TEMP TRIGGER otra BEFORE INSERT ON [Retols] WHEN NEW.[CONTROL] = 'Label1' "
              "AND NOT EXISTS (SELECT 1 FROM [Retols] WHERE [FORMULARI] = NEW.[FORMULARI] AND [CONTROL] = 'Label1') "
              "BEGIN INSERT INTO [Retols] ([IDIOMA], [FORMULARI], [CONTROL], [INDEX], [COLUMNA], [PROPIETAT], [RETOL]) "
              "VALUES (NEW.[IDIOMA], NEW.[FORMULARI], NEW.[CONTROL], NEW.[INDEX], NEW.[COLUMNA], NEW.[PROPIETAT], "
              "'Otra estación'); END");
    // The clash must neither throw nor stop the recording: the other station's text survives, and
    // the remaining controls, such as Label2, still get their rows.
    ASSERT_NO_THROW(RegistrarRetols(t.w.get()));
    const Rows rows = captionsOf("Prova", 0);
    EXPECT_EQ(rows.size(), kSpanishRows.size());
    EXPECT_EQ(rows.at({"Label1", "0", "CAPTION"}), "Otra estación");
    EXPECT_EQ(rows.at({"Label2", "0", "CAPTION"}), "Uno");
}

TEST_F(TranslationTest, CatalanShowsTheFlaggedRowsOnly)
{
    // The table starts empty so that the rows planted below, plus what recording adds, are all
    // that decides the result.
    kx::test::emptyCaptionTable();
    state().Idioma = 1;
    struct Row {
        QString control, column, property, text;
        bool flagged;
    };
    // The last field is the traduir flag. Unflagged rows must have no effect, so "Cancel·lar" and
    // "Locàtor" are not shown. "LABEL2" in capitals must still match the control Label2, and tab 0
    // has no row on purpose.
    const QList<Row> delivered{
        {"Prova", "0", "CAPTION", "Finestra de prova", true},
        {"M_Archivo", "0", "CAPTION", "&Arxiu", true},
        {"M_Salir", "0", "CAPTION", "&Sortir", true},
        {"Label1", "0", "CAPTION", "Nom", true},
        {"Command1", "0", "CAPTION", "&Acceptar", true},
        {"Command1", "0", "TOOLTIPTEXT", "Desa les dades", true},
        {"Command2", "0", "CAPTION", "Cancel·lar", false},
        {"Command2", "0", "TOOLTIPTEXT", "Tanca sense desar", true},
        {"Option1", "0", "CAPTION", "Tots", true},
        {"Frame1", "0", "CAPTION", "Opcions", true},
        {"Check1", "0", "CAPTION", "Només vàlids", true},
        {"LABEL2", "0", "CAPTION", "Un", true},
        {"DBGrid1", "INDICATIU", "CAPTION", "Indicatiu", true},
        {"DBGrid1", "QTH LOCATOR", "CAPTION", "Locàtor", false},
        {"SSTab1", "1", "CAPTION", "Llistes", true},
        {"Label64", "0", "CAPTION", "Banda (ca)", true},
        {"Toolbar1", "NUEVO", "CAPTION", "Nou", true},
        {"Toolbar1", "NUEVO", "TOOLTIPTEXT", "Concurs nou", true},
        {"Toolbar1", "ABRIR", "CAPTION", "Obrir   ", true},
        {"Toolbar1", "IMPRIMIR", "CAPTION", "", true},
    };
    for (const Row& r : delivered)
        addRow(1, "Prova", r.control, r.column, r.property, r.text, r.flagged);
    addRow(0, "Prova", "Label1", "0", "CAPTION", "Nombre (es)", true);  // another language

    TestWindow t("Prova");
    QList<bool> raisedWhileApplying;
    // The signal fires when the menu item's text changes, so the handler notes whether
    // TraduintForm was set at that moment. Handlers can use the flag to tell a translation from a
    // real change.
    QObject::connect(t.exit, &QAction::changed, [&] { raisedWhileApplying << state().TraduintForm; });
    // Recording runs after the planted rows are in, so it has to leave those alone and fill the
    // gaps with the design texts.
    RegistrarRetols(t.w.get());
    TraduirFormulari(t.w.get());

    struct Case {
        const char* what;
        QString shown;
        QString expected;
    };
    // Toolbar captions end in three blanks whatever the row holds: "Nou" becomes "Nou   ", "Obrir
    // " does not grow to six blanks, and an empty flagged caption still replaces "Imprimir" with
    // blanks alone. Tips are shown as stored. A tip can also be given to a control designed
    // without one, as Command2 shows.
    const QList<Case> cases{
        {"window", t.w->windowTitle(), "Finestra de prova"},
        {"menu", t.menu->title(), "&Arxiu"},
        {"menu item", t.exit->text(), "&Sortir"},
        {"label", t.label->text(), "Nom"},
        {"button", t.ok->text(), "&Acceptar"},
        {"button tip", t.ok->toolTip(), "Desa les dades"},
        {"unflagged button", t.cancel->text(), "Cancelar"},
        {"empty tip translated", t.cancel->toolTip(), "Tanca sense desar"},
        {"option", t.option->text(), "Tots"},
        {"frame", t.frame->title(), "Opcions"},
        {"check box", t.check->text(), "Només vàlids"},
        {"array 0", t.array.at(0)->text(), "Un"},
        {"array 1", t.array.at(1)->text(), "Un"},
        {"array 2", t.array.at(2)->text(), "Un"},
        {"grid column", t.model->headerData(0, Qt::Horizontal).toString(), "Indicatiu"},
        {"unbound column", t.model->headerData(1, Qt::Horizontal).toString(), "Libre"},
        {"unflagged column", t.model->headerData(2, Qt::Horizontal).toString(), "Locator"},
        {"tab 0 without row", t.tabs->tabText(0), "General"},
        {"tab 1", t.tabs->tabText(1), "Llistes"},
        {"Label64 elsewhere", t.band->text(), "Banda (ca)"},
        {"toolbar caption", t.newContest->text(), "Nou   "},
        {"toolbar tip", t.newContest->toolTip(), "Concurs nou"},
        {"toolbar caption with blanks", t.open->text(), "Obrir   "},
        {"toolbar empty caption", t.toolOnly->text(), "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, c.expected);
    }
    EXPECT_FALSE(state().TraduintForm);
    // A single entry shows that recording did not touch the menu item and that translating changed
    // it once, with the flag raised.
    EXPECT_EQ(raisedWhileApplying, QList<bool>{true});

    // Recording in Catalan added the texts it lacked, in their Spanish design.
    const Database db = Database::open("Extres.mdb");
    EXPECT_EQ(db.scalar("SELECT [RETOL] FROM [Retols] WHERE [IDIOMA] = 1 AND [FORMULARI] = 'Prova' "
                        "AND [CONTROL] = 'SSTab1' AND [COLUMNA] = '0'")
                  .toString(),
              "General");
    // The delivered "Nom" has to survive recording, which saw "Nombre" on the label.
    EXPECT_EQ(db.scalar("SELECT [RETOL] FROM [Retols] WHERE [IDIOMA] = 1 AND [CONTROL] = 'Label1'").toString(), "Nom");
}

TEST_F(TranslationTest, SpanishTranslatesTheLogWindowOnly)
{
    const Database db = Database::open("Extres.mdb");
    // Clears both forms first, so that the rows planted next are the only ones they have.
    db.exec("DELETE FROM [Retols] WHERE [FORMULARI] IN ('Prova', 'LogQSOs')");
    for (const QString form : {"Prova", "LogQSOs"}) {
        addRow(0, form, form, "0", "CAPTION", "Título fijado", true);
        addRow(0, form, "Label1", "0", "CAPTION", "Etiqueta fijada", true);
        // Flagged like the others, yet this text must not show up in either form: "Prova" is not
        // translated in Spanish at all, and the log window leaves out its Label64. In Catalan the
        // same control of "Prova" is translated.
        addRow(0, form, "Label64", "0", "CAPTION", "Nunca", true);
    }
    struct Case {
        QString form;
        QString title, label;
        QList<bool> raised;  // TraduintForm seen by a handler of the caption
    };
    // An empty list means the title was not set to a new text at all; {true} means it changed
    // once, while TraduintForm was up.
    const QList<Case> cases{
        {"Prova", "Ventana de prueba", "Nombre", {}},
        {"LogQSOs", "Título fijado", "Etiqueta fijada", {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        TestWindow t(c.form);
        QList<bool> raised;
        // Connected after the constructor has set the design title, so that first change is not
        // counted.
        QObject::connect(t.w.get(), &QWidget::windowTitleChanged, [&] { raised << state().TraduintForm; });
        // Stands for a band written at run time, which translation must not overwrite.
        t.band->setText("144 MHz");
        TraduirFormulari(t.w.get());
        EXPECT_EQ(t.w->windowTitle(), c.title);
        EXPECT_EQ(t.label->text(), c.label);
        EXPECT_EQ(t.band->text(), "144 MHz");  // the log window writes its band itself
        EXPECT_EQ(raised, c.raised);
        EXPECT_FALSE(state().TraduintForm);
    }
}

// setArrayMember stores name and index so that controlName and arrayIndex give them back, while
// the object name joins both, as in "Label13_1". A control outside an array reports index -1 and
// its plain object name. "Label1" beside "Label13" guards against matching by the start of a name.
TEST_F(TranslationTest, ControlArraysAreFoundByNameAndIndex)
{
    QWidget w;
    QList<QLabel*> labels;
    for (int i = 0; i < 3; ++i) {
        labels << new QLabel(&w);
        setArrayMember(labels.last(), "Label13", i);
    }
    auto* single = new QLabel(&w);
    single->setObjectName("Label1");
    struct Case {
        QObject* o;
        QString name;
        int index;
    };
    const QList<Case> cases{
        {labels.at(0), "Label13", 0}, {labels.at(2), "Label13", 2}, {single, "Label1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.index));
        EXPECT_EQ(controlName(c.o), c.name);
        EXPECT_EQ(arrayIndex(c.o), c.index);
        // The single label has index -1 and is no array member, so there is nothing to look up by
        // index.
        if (c.index >= 0) {
            EXPECT_EQ(arrayMember<QLabel>(&w, c.name, c.index), c.o);
        }
    }
    EXPECT_EQ(labels.at(1)->objectName(), "Label13_1");
    // An index beyond the members gives a null pointer, so callers have to check before using the
    // result.
    EXPECT_EQ(arrayMember(&w, "Label13", 5), nullptr);
}

// Uses no fixture, since the language is passed as an argument and neither the caption table nor
// state() takes part.
TEST(QtTranslationTest, StandardButtonsSpeakTheInterfaceLanguage)
{
    struct Case {
        int idioma;
        const char* yes;
        const char* no;
        const char* cancel;
        const char* save;
        const char* open;
    };
    // Both languages run in one process, so the second load also has to win over the first:
    // "Cancel·la" must turn into "Cancelar". "&Sí" and "&No" are the same in both and could not
    // show that.
    const std::vector<Case> cases = {
        {1, "&Sí", "&No", "Cancel·la", "Desa", "Obre"},
        {0, "&Sí", "&No", "Cancelar", "Guardar", "Abrir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        ASSERT_TRUE(loadQtTranslations(c.idioma));
        // The box is built after the load, so its buttons take their texts from the translations
        // just loaded.
        QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(c.yes));
        EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8(c.no));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(c.cancel));
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Open);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QString::fromUtf8(c.save));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QString::fromUtf8(c.open));
    }
}

}  // namespace
