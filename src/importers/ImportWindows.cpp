#include "importers/ImportWindows.h"

#include "importers/TacLog.h"
#include "schema/Database.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QToolBar>
#include <QVBoxLayout>

namespace kx {

const QString ImportChooser::Name = QStringLiteral("Import");
const QString TacImportWindow::Name = QStringLiteral("ImportTAC");

ImportChooser::ImportChooser(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Importar desde otros programas"));
    resize(721, 444);
    auto* v = new QVBoxLayout(this);
    auto* label1 = new QLabel(QStringLiteral("Importar ficheros de otros programas"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont big = label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    label1->setFont(big);
    label1->setAlignment(Qt::AlignCenter);
    v->addWidget(label1);
    auto* frame = new QGroupBox(QStringLiteral("Seleccione programa orígen"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* f = new QHBoxLayout(frame);
    toolbar1_ = new QToolBar(frame);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->setOrientation(Qt::Vertical);
    toolbar1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const struct {
        const char* key;
        const char* caption;
        const char* icon;
    } buttons[] = {{"KESTRELOG", "   Importar desde Kestrelog  ", "document-open"},
                   {"URELOC", "   Importar desde URELOC  ", "text-x-generic"},
                   {"TCC", "   Importar desde TCC  ", "text-x-generic"},
                   {"TACLOG", "   Importar desde TACLog   ", "text-x-generic"},
                   {"EDI", "Importar ficheros EDI (REG1TEST)", "text-x-generic"},
                   {"SALIR", "   Salir  ", "system-log-out"}};
    for (const auto& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = toolbar1_->addAction(QIcon::fromTheme(QString::fromLatin1(b.icon)), QString::fromUtf8(b.caption));
        a->setObjectName(key);
        a->setProperty(ToolbarKeyProperty, key);
        connect(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
    f->addWidget(toolbar1_, 1);
    v->addWidget(frame, 1);
    applyWindowTexts(this);
    for (QAction* a : toolbar1_->actions())
        if (!a->text().endsWith(QLatin1String("   ")))
            a->setText(a->text() + QStringLiteral("   "));
}

QAction* ImportChooser::button(const QString& key) const { return MainWindow::button(toolbar1_, key); }

void ImportChooser::buttonClick(const QString& key)
{
    if (key == QLatin1String("SALIR")) {
        MainWindow::closeChild(this);
        if (MainWindow* m = MainWindow::instance())
            m->mainToolBar()->setVisible(true);
    } else if (key == QLatin1String("TACLOG")) {
        showNamedWindow(TacImportWindow::Name);
    } else if (key == QLatin1String("KESTRELOG")) {
        showNamedWindow(QStringLiteral("ImportKX"));
    } else if (key == QLatin1String("EDI")) {
        showNamedWindow(QStringLiteral("ImportEDI"));
    } else if (key == QLatin1String("TCC") || key == QLatin1String("URELOC")) {
        sayNotAvailable(this);
    }
}

TacImportWindow::TacImportWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Importar desde el programa TACLog"));
    resize(800, 503);
    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("Seleccione el directorio donde se encuentra instalado el programa TACLog"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    left->addWidget(label1);
    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            drive1_->addItem(v.rootPath());
    left->addWidget(drive1_);
    dir1_ = new QListWidget(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    left->addWidget(dir1_, 1);
    h->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* frame3 = new QGroupBox(QStringLiteral("Listado de concursos encontrados"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* fl = new QVBoxLayout(frame3);
    list1_ = new QListWidget(frame3);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSortingEnabled(true);
    fl->addWidget(list1_, 1);
    right->addWidget(frame3, 1);
    auto* label2 = new QLabel(QStringLiteral("¡ATENCION!"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    right->addWidget(label2);
    auto* label3 = new QLabel(QStringLiteral("TACLog permite formas de puntuación no soportadas por Kestrelog (por ejemplo "
                                             "multiplicadores o bonus por paises del DXCC). Estos datos serán ignorados y no "
                                             "se importarán por lo que la puntuación final puede diferir de la de orígen."), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    right->addWidget(label3);
    label4_ = new QLabel(QStringLiteral("Importando..."), this);
    label4_->setObjectName(QStringLiteral("Label4"));
    label4_->hide();
    right->addWidget(label4_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    right->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* all = addButton("Command1", "Seleccionar todos");
    QPushButton* none = addButton("Command2", "Cancelar selección");
    command3_ = addButton("Command3", "Importar");
    command3_->setEnabled(false);
    QPushButton* close = addButton("Command4", "Salir");
    right->addLayout(buttons);
    h->addLayout(right, 2);

    auto tickAll = [this](Qt::CheckState s) {
        for (int i = 0; i < list1_->count(); ++i)
            list1_->item(i)->setCheckState(s);
        updateImportButton();
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });
    connect(list1_, &QListWidget::itemChanged, this, [this] { updateImportButton(); });
    connect(command3_, &QPushButton::clicked, this, &TacImportWindow::importTicked);
    connect(close, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    connect(drive1_, &QComboBox::currentTextChanged, this, [this](const QString& root) { setFolder(root); });
    connect(dir1_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->data(Qt::UserRole).toString());
    });
    applyWindowTexts(this);
    const QString home = QDir::homePath();
    setFolder(QDir(home + QStringLiteral("/TacLog")).exists() ? home + QStringLiteral("/TacLog") : home);
}

void TacImportWindow::listFolders()
{
    dir1_->clear();
    QDir dir(folder_);
    auto add = [this](const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(text, dir1_);
        item->setData(Qt::UserRole, path);
    };
    add(QDir::toNativeSeparators(folder_), folder_);
    if (dir.cdUp())
        add(QStringLiteral(".."), dir.absolutePath());
    for (const QString& sub : QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(sub, QDir(folder_).filePath(sub));
}

void TacImportWindow::setFolder(const QString& folder)
{
    folder_ = QDir(folder).absolutePath();
    listFolders();
    list1_->clear();
    const QList<TacContest> found = scanTacFolder(folder_);
    try {
        storeTacContests(Database::open(QStringLiteral("Extres.mdb")), found);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    for (const TacContest& c : found) {
        auto* item = new QListWidgetItem(tacListEntry(c, state().Idioma));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, c.id);
        list1_->addItem(item);
    }
    updateImportButton();
}

void TacImportWindow::updateImportButton()
{
    bool any = false;
    for (int i = 0; i < list1_->count() && !any; ++i)
        any = list1_->item(i)->checkState() == Qt::Checked;
    command3_->setEnabled(any);
}

void TacImportWindow::importTicked()
{
    label4_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int imported = 0;
    QStringList problems;
    try {
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        const Database extres = Database::open(QStringLiteral("Extres.mdb"));
        const QList<TacContest> rows = readTacContests(extres);
        for (int i = 0; i < list1_->count(); ++i) {
            if (list1_->item(i)->checkState() != Qt::Checked)
                continue;
            const QString id = list1_->item(i)->data(Qt::UserRole).toString();
            for (const TacContest& c : rows) {
                if (c.id != id)
                    continue;
                try {
                    int lastList = 0;
                    const int num = importTacContest(db, extres, c, &lastList, [this](int done, int total) {
                        progress_->setMaximum(total);
                        progress_->setValue(done);
                    });
                    state().ConcursActual = num;
                    state().LlistaActual = lastList;
                    ++imported;
                } catch (const ImportError& e) {
                    problems.append(e.message());
                }
            }
        }
    } catch (const DbError& e) {
        problems.append(e.message());
    }
    QApplication::restoreOverrideCursor();
    if (!problems.isEmpty())
        sayAsIs(this, MsgIcon::Exclamation, problems.join(QStringLiteral("\n")), QStringLiteral("Error"));
    if (imported > 0)
        say(this, MsgIcon::Information, QStringLiteral("Importación finalizada correctamente"),
            QStringLiteral("Importació finalitzada correctament"), QStringLiteral("Ok"), QStringLiteral("Ok"));
    label4_->hide();
}

void registerImportWindows()
{
    MainWindow::registerWindow(ImportChooser::Name, []() -> QWidget* { return new ImportChooser; });
    MainWindow::registerWindow(TacImportWindow::Name, []() -> QWidget* { return new TacImportWindow; });
}

}  // namespace kx
