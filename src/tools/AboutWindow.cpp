/*
 * Builds the window that shows the program's name, the version stored in Contest.mdb and the
 * mailing list invitation over a background picture. The constructor lays out the widgets, then
 * reads the version and puts it through versionLine() into the first label. The first show gives
 * the window its designed size. registerAboutWindow() must have run before the main window can
 * create it by name.
 */
#include "tools/AboutWindow.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/InputFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/WindowRoutines.h"
#include "tools/DesignedSize.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

namespace kx {

const QString AboutWindow::Name = QStringLiteral("Acerca");

namespace {

// At 1440 twips to the inch and 96 pixels to the inch, a pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
const QString kPicture = QStringLiteral("KXFondo.jpg");

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Acerca de Kestrelog"));
    if (MainWindow* m = MainWindow::instance())
        m->background()->hide();

    // The picture fills the window; the texts stand on it.
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setScaledContents(true);
    image1->setMinimumSize(1, 1);
    // With Ignored the picture's own size has no say in the layout, so a large image cannot force
    // the window to grow; it is scaled to the room there is.
    image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A picture that is absent or cannot be read leaves the label empty, and the window still
    // opens.
    if (QFile::exists(ProgramFolder::file(kPicture))) {
        const QPixmap picture = QPixmap::fromImage(readInputImage(ProgramFolder::file(kPicture)));
        if (!picture.isNull())
            image1->setPixmap(picture);
    }
    outer->addWidget(image1, 0, 0);

    auto* texts = new QWidget(this);
    auto* g = new QGridLayout(texts);
    auto* label1 = new QLabel(QStringLiteral("Kestrelog Versión"), texts);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont big = label1->font();
    big.setPointSize(16);
    big.setBold(true);
    label1->setFont(big);
    g->addWidget(label1, 0, 0, 1, 2);
    auto* label3 = new QLabel(
        QStringLiteral("Apúntate a la lista de distribución de Kestrelog donde podrás compartir tus dudas, "
                       "sugerencias, quejas, ideas, etc. con los demás usuarios del programa y con su autor. Para "
                       "darte de alta manda un mensaje haciendo tu solicitud de inscripción a :"),
        texts);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    g->addWidget(label3, 1, 0, 1, 2);
    auto* label4 = new QLabel(texts);
    label4->setObjectName(QStringLiteral("Label4"));
    label4->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(label4, 2, 0, 1, 2);
    auto* image2 = new QLabel(texts);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    g->addWidget(image2, 3, 0, Qt::AlignLeft | Qt::AlignBottom);
    // The button has an icon and no caption; the style's close icon stands in when the theme has
    // none.
    auto* command5 = new QPushButton(
        QIcon::fromTheme(QStringLiteral("system-log-out"), style()->standardIcon(QStyle::SP_DialogCloseButton)),
        QString(), texts);
    command5->setObjectName(QStringLiteral("Command5"));
    command5->setIconSize(QSize(32, 32));
    g->addWidget(command5, 3, 1, Qt::AlignRight | Qt::AlignBottom);
    // Spare height goes to the invitation's row, which keeps the icon and the button at the
    // bottom.
    g->setRowStretch(1, 1);
    // Same grid cell as the picture. The texts were created later, so they are stacked above it.
    outer->addWidget(texts, 0, 0);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    // Goes through the button, so Esc and a click close the window by the same path.
    onEscape(this, [command5] { command5->click(); });

    // A database error is reported but does not stop the window: the label then keeps the text
    // without a version that it was given above.
    try {
        const QVariant versio =
            Database::open(QStringLiteral("Contest.mdb")).scalar(QStringLiteral("SELECT [VERSIO] FROM [Versio]"));
        label1->setText(versionLine(versio.toString()));
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    applyWindowTexts(this);
}

QString AboutWindow::versionLine(const QString& versio)
{
    // A version of "7.1" gives "Kestrelog Ver.7.1 de XQ9KZV".
    return QStringLiteral("Kestrelog Ver.") + versio + QStringLiteral(" de XQ9KZV");
}

void AboutWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the size, so hiding and showing again keeps what the user has since
    // chosen. 8760 by 5235 twips come to 584 by 349 pixels.
    if (!centred_)
        openAtDesignedSize(this, QSize(8760 / kTwipsPerPixel, 5235 / kTwipsPerPixel));
    centred_ = true;
}

void registerAboutWindow()
{
    MainWindow::registerWindow(AboutWindow::Name, [] { return new AboutWindow; });
}

}  // namespace kx
