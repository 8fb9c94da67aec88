/*
 * Carries texts between the live widgets of a window and table Retols. textsOf walks the window
 * and turns each text into a Text record: its key, what is shown now and a closure that writes a
 * replacement back. RegistrarRetols inserts the records whose key has no row, and TraduirFormulari
 * looks up the same keys among the flagged rows and runs the closures. Names and array properties
 * must therefore be set before either runs. The closures hold raw pointers, so a list is used at
 * once, while the window lives. Qt's own texts take a separate path, through one translator kept
 * between calls.
 */
#include "shell/Translation.h"

#include "schema/Database.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTranslator>
#include <QWidgetAction>

#include <functional>

namespace kx {

namespace {

const QString Caption = QStringLiteral("CAPTION");
const QString ToolTip = QStringLiteral("TOOLTIPTEXT");
const QString SingleText = QStringLiteral("0");
const QString ExtresFile = QStringLiteral("Extres.mdb");

const QString ExistingSql = QStringLiteral(
    "SELECT [CONTROL], [COLUMNA], [PROPIETAT] FROM [Retols] "
    "WHERE [IDIOMA] = ? AND [FORMULARI] = ? AND [INDEX] = -1");
// Another station may add the same row between our look and our write.
const QString InsertSql = QStringLiteral(
    "INSERT OR IGNORE INTO [Retols] ([IDIOMA], [FORMULARI], [CONTROL], [INDEX], [COLUMNA], [RETOL], [PROPIETAT]) "
    "VALUES (?, ?, ?, -1, ?, ?, ?)");
// The first three columns stand in the same order as in ExistingSql, so both results feed keyOf
// alike; the text itself is value(3).
const QString FlaggedSql = QStringLiteral(
    "SELECT [CONTROL], [COLUMNA], [PROPIETAT], [RETOL] FROM [Retols] "
    "WHERE [IDIOMA] = ? AND [FORMULARI] = ? AND [INDEX] = -1 AND [traduir] <> 0");

// One text of a window as Retols sees it.
struct Text {
    QString control;
    QString column;
    QString property;
    QString shown;
    // False keeps a text from getting a row of its own. TraduirFormulari does not look at it, so a
    // flagged row that exists is still applied.
    bool recorded = true;
    std::function<void(const QString&)> apply;  // empty: never applied
};

// The key compared the way the table's NOCASE columns compare: ASCII only.
QString keyOf(const QString& control, const QString& column, const QString& property)
{
    // The NUL between the parts keeps "ab" + "c" and "a" + "bc" from giving the same key.
    QString k = control + QChar(0) + column + QChar(0) + property;
    // Adding 32 turns 'A' (65) into 'a' (97) and leaves accented letters alone. toLower() would
    // merge names that the table holds apart, and the second one would never get its row.
    for (QChar& c : k)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return k;
}

QString explicitToolTip(const QAction* a)
{
    // QAction falls back to its text when no tool tip was set.
    QAction probe;
    // A throwaway action with the same text yields Qt's fallback, which saves repeating Qt's
    // stripping rules here.
    probe.setText(a->text());
    return a->toolTip() == probe.toolTip() ? QString() : a->toolTip();
}

// One menu is enough, even if the action also sits on a toolbar. An action attached to nothing, or
// only to plain widgets, counts as a menu item too.
bool isMenuItem(const QAction* a)
{
    bool onToolbar = false;
    for (const QObject* o : a->associatedObjects()) {
        if (qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o))
            return true;
        onToolbar = onToolbar || qobject_cast<const QToolBar*>(o);
    }
    return !onToolbar;
}

// Objects that are not widgets, such as actions, pass. So do menus, whose window type is
// Qt::Popup.
bool isOtherWindow(const QObject* o)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w)
        return false;
    return qobject_cast<const QMdiSubWindow*>(w) || w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
}

void addCaption(QList<Text>& out, const QString& name, const QString& shown, std::function<void(const QString&)> apply)
{
    out.append({name, SingleText, Caption, shown, true, std::move(apply)});
}

// The model must be set before the window is read, or the grid gives no texts. Each closure keeps
// the column number, not the field, so columns must not move between reading and applying.
void addGrid(QList<Text>& out, const QString& name, QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        if (field.isEmpty())
            continue;
        out.append({name, field, Caption, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), true,
                    [model, c](const QString& t) { model->setHeaderData(c, Qt::Horizontal, t, Qt::DisplayRole); }});
    }
}

void addToolbar(QList<Text>& out, const QString& name, QToolBar* bar)
{
    for (QAction* a : bar->actions()) {
        const QString key = toolbarKey(a);
        if (key.isEmpty())
            continue;
        const bool recorded = !a->isSeparator() && !qobject_cast<QWidgetAction*>(a);
        // A caption that already ends in three blanks is left as it is, so recording a padded
        // caption and applying it again does not make it grow.
        out.append({name, key, Caption, a->text(), recorded, [a](const QString& t) {
                        // Toolbar captions get three trailing blanks as spacing.
                        a->setText(t.endsWith(QStringLiteral("   ")) ? t : t + QStringLiteral("   "));
                    }});
        out.append({name, key, ToolTip, explicitToolTip(a), recorded, [a](const QString& t) { a->setToolTip(t); }});
    }
}

void addControl(QList<Text>& out, QObject* o)
{
    // Skipping an unnamed object drops only its own texts; addChildren still goes down into its
    // children.
    const QString name = controlName(o);
    if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")))
        return;
    if (auto* m = qobject_cast<QMenu*>(o)) {
        addCaption(out, name, m->title(), [m](const QString& t) { m->setTitle(t); });
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        // An action created by a toolbar is also that toolbar's child, so the walk meets it here
        // as well. The test keeps it from giving a second text under its own name.
        if (isMenuItem(a))
            addCaption(out, name, a->text(), [a](const QString& t) { a->setText(t); });
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        addCaption(out, name, l->text(), [l](const QString& t) { l->setText(t); });
    } else if (auto* b = qobject_cast<QPushButton*>(o)) {
        addCaption(out, name, b->text(), [b](const QString& t) { b->setText(t); });
        // An empty tool tip gets no row, but a translated one is still applied.
        out.append({name, SingleText, ToolTip, b->toolTip(), !b->toolTip().isEmpty(),
                    [b](const QString& t) { b->setToolTip(t); }});
    } else if (auto* r = qobject_cast<QRadioButton*>(o)) {
        addCaption(out, name, r->text(), [r](const QString& t) { r->setText(t); });
    } else if (auto* c = qobject_cast<QCheckBox*>(o)) {
        addCaption(out, name, c->text(), [c](const QString& t) { c->setText(t); });
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        addCaption(out, name, g->title(), [g](const QString& t) { g->setTitle(t); });
    } else if (auto* grid = qobject_cast<QTableView*>(o)) {
        addGrid(out, name, grid);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
        // The key is the tab's position: after inserting a tab at 0, the row for "0" goes to the
        // new tab and the others shift by one.
        for (int i = 0; i < tabs->count(); ++i)
            out.append({name, QString::number(i), Caption, tabs->tabText(i), true,
                        [tabs, i](const QString& t) { tabs->setTabText(i, t); }});
    } else if (auto* bar = qobject_cast<QToolBar*>(o)) {
        addToolbar(out, name, bar);
    }
}

void addChildren(QList<Text>& out, QObject* parent)
{
    for (QObject* child : parent->children()) {
        if (isOtherWindow(child))
            continue;
        addControl(out, child);
        addChildren(out, child);
    }
}

// Every text of the window: its caption first, then its controls in order.
QList<Text> textsOf(QWidget* window)
{
    QList<Text> out;
    const QString name = window->objectName();
    addCaption(out, name, window->windowTitle(), [window](const QString& t) { window->setWindowTitle(t); });
    addChildren(out, window);
    return out;
}

}  // namespace

void setArrayMember(QObject* o, const QString& array, int index)
{
    o->setProperty(ArrayProperty, array);
    o->setProperty(IndexProperty, index);
    o->setObjectName(array + QLatin1Char('_') + QString::number(index));
}

int arrayIndex(const QObject* o)
{
    const QVariant i = o->property(IndexProperty);
    return o->property(ArrayProperty).isValid() && i.isValid() ? i.toInt() : -1;
}

// Searches all descendants, including those in dialogs that the text walk leaves out, but not root
// itself. The first match wins, and null means there is none.
QObject* arrayMember(const QObject* root, const QString& array, int index)
{
    for (QObject* o : root->findChildren<QObject*>())
        if (o->property(ArrayProperty).toString() == array && arrayIndex(o) == index)
            return o;
    return nullptr;
}

QString controlName(const QObject* o)
{
    // Being set is what counts, not being filled: an array name set to "" gives an empty name, and
    // the object is then skipped.
    const QVariant array = o->property(ArrayProperty);
    return array.isValid() ? array.toString() : o->objectName();
}

QString toolbarKey(const QAction* a)
{
    const QVariant key = a->property(ToolbarKeyProperty);
    return key.isValid() ? key.toString() : a->objectName();
}

QAction* addKeyedButton(QToolBar* toolbar, const QString& key, const QString& caption, const QString& iconName)
{
    QAction* a = iconName.isEmpty() ? toolbar->addAction(caption) : toolbar->addAction(QIcon::fromTheme(iconName), caption);
    a->setObjectName(key);
    a->setProperty(ToolbarKeyProperty, key);
    tabReachesToolBar(toolbar);
    return a;
}

// Members of a control array each give an entry here, so keys can repeat; RegistrarRetols is where
// repeats are dropped.
QList<WindowText> windowTexts(QWidget* window)
{
    QList<WindowText> out;
    for (const Text& t : textsOf(window))
        if (t.recorded)
            out.append({t.control, t.column, t.property, t.shown});
    return out;
}

void RegistrarRetols(QWidget* window)
{
    const QString form = window->objectName();
    if (form.isEmpty())
        return;
    const int lang = state().Idioma;
    const Database db = Database::open(ExtresFile);

    QSet<QString> known;
    for (const QSqlRecord& r : db.select(ExistingSql, {lang, form}))
        known.insert(keyOf(r.value(0).toString(), r.value(1).toString(), r.value(2).toString()));

    QList<Text> missing;
    for (const Text& t : textsOf(window)) {
        if (!t.recorded)
            continue;
        const QString key = keyOf(t.control, t.column, t.property);
        if (known.contains(key))
            continue;
        known.insert(key);  // the first member of a control array supplies the text
        missing.append(t);
    }
    if (missing.isEmpty())
        return;
    db.transaction([&] {
        // The values follow InsertSql, where the shown text comes before the property, the reverse
        // of the order in Text.
        for (const Text& t : missing)
            db.exec(InsertSql, {lang, form, t.control, t.column, t.shown, t.property});
    });
}

void TraduirFormulari(QWidget* window)
{
    const QString form = window->objectName();
    ProgramState& s = state();
    if (form.toUpper() != QStringLiteral("LOGQSOS") && s.Idioma == 0)
        return;
    // The log window writes its band label itself.
    const bool logWindow = form == QStringLiteral("LogQSOs");

    // The destructor lowers the flag on every way out, including a DbError thrown by the open or
    // the select below.
    struct Raised {
        ProgramState& s;
        explicit Raised(ProgramState& st) : s(st) { s.TraduintForm = true; }
        ~Raised() { s.TraduintForm = false; }
    } raised(s);

    const Database db = Database::open(ExtresFile);
    QHash<QString, QString> flagged;
    for (const QSqlRecord& r : db.select(FlaggedSql, {s.Idioma, form}))
        flagged.insert(keyOf(r.value(0).toString(), r.value(1).toString(), r.value(2).toString()),
                       r.value(3).toString());

    // The whole list is gathered before the first text is applied, so no change made here can
    // disturb the walk. Array members share a key and so all find the same row.
    for (const Text& t : textsOf(window)) {
        if (!t.apply || (logWindow && t.control == QStringLiteral("Label64")))
            continue;
        const auto found = flagged.constFind(keyOf(t.control, t.column, t.property));
        // A flagged row with an empty text is applied too and blanks the control; without a row
        // the control keeps its text.
        if (found != flagged.constEnd())
            t.apply(*found);
    }
}

bool loadQtTranslations(int idioma)
{
    // Owns the installed translator between calls. The old one is removed before the new one is
    // tried, so after a failed load none is installed and Qt shows its built-in texts.
    static QTranslator* loaded = nullptr;
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
        loaded = nullptr;
    }
    auto* qt = new QTranslator;
    // Any value other than 1 counts as Spanish.
    const QLocale locale(idioma == 1 ? QLocale::Catalan : QLocale::Spanish, QLocale::Spain);
    if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    loaded = qt;
    return true;
}

}  // namespace kx
