/*
 * Tests the DX-cluster tab from its text helpers up to the whole window. The ClusterText tests
 * call the helpers directly, the ClusterFileTest ones use Telnet.dat in a temporary program
 * folder, and the ClusterWindowTest ones drive the controls by name while LoopbackNode plays the
 * far end over a real TCP socket. Window and node share one event loop, so a test waits with
 * waitFor or hears before it looks at what crossed the socket. The connect button's text tells the
 * window's state, and node.heard gathers what was sent until a test clears it.
 */
#include "support/NotAFile.h"
#include "StationTestKit.h"

#include "schema/ProgramFolder.h"
#include "station/ClusterConnection.h"
#include "station/ClusterText.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

using namespace kx;
using namespace kx::station;
using kx::test::waitFor;

namespace {

// The step to megabytes comes just above 1048576 bytes: that size itself still reads 1,024.00KB,
// one byte more reads 1.00MB. The last case is 10 MB and five hundredths, which checks the zero in
// 10.05.
TEST(ClusterText, SizesReadInKilobytesOrMegabytes)
{
    const struct {
        double bytes;
        const char* shown;
    } cases[] = {
        {0, "0.00KB"},          {1536, "1.50KB"},        {1048576, "1,024.00KB"},
        {1048577, "1.00MB"},    {2097152, "2.00MB"},     {512, "0.50KB"},
        {10 * 1048576.0 + 5 * 10485.76, "10.05MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatarMida(c.bytes), QString::fromLatin1(c.shown));
    }
    // Bytes sent come first, bytes received second.
    EXPECT_EQ(byteCounters(1536, 2097152), "(1.50KB / 2.00MB)");
}

// The ticks stand by position for 2m, 70cm and 23cm. With none ticked the accept line is left out,
// because clear/spots alone already lifts the filter.
TEST(ClusterText, TheBandFilterSendsClearThenAccept)
{
    const struct {
        QList<bool> ticked;
        QStringList lines;
    } cases[] = {
        {{false, true, false}, {"clear/spots\r\n", "accept/spots freq 70cm\r\n"}},
        {{true, false, true}, {"clear/spots\r\n", "accept/spots freq 2m,23cm\r\n"}},
        {{true, true, true}, {"clear/spots\r\n", "accept/spots freq 2m,70cm,23cm\r\n"}},
        {{false, false, false}, {"clear/spots\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(spotFilter(c.ticked).toStdString());
        EXPECT_EQ(filterLines(spotFilter(c.ticked)), c.lines);
    }
}

// Empty fields keep their separating spaces, so a spot with nothing filled in is "DX" and three
// spaces. An empty command still sends its line end.
TEST(ClusterText, SpotsAndCommandsEndWithCrLf)
{
    EXPECT_EQ(spotLine("F5ABC", "144300", "JN12 tnx"), "DX F5ABC 144300 JN12 tnx\r\n");
    EXPECT_EQ(spotLine("F5ABC", "144300", ""), "DX F5ABC 144300 \r\n");
    EXPECT_EQ(spotLine("", "", ""), "DX   \r\n");
    EXPECT_EQ(commandLine("sh/dx"), "sh/dx\r\n");
    EXPECT_EQ(commandLine(""), "\r\n");
}

// Zero and 65536 lie just outside the range and give no port, as do empty text, letters and a
// minus sign. Spaces around the number are accepted, so " 23 " is port 23.
TEST(ClusterText, PortsAreWholeNumbersFromOneTo65535)
{
    const struct {
        const char* text;
        std::optional<quint16> port;
    } cases[] = {{"7300", 7300}, {"1", 1}, {"65535", 65535}, {"0", std::nullopt}, {"65536", std::nullopt},
                 {"x23", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt}, {" 23 ", 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clusterPort(QString::fromLatin1(c.text)), c.port);
    }
}

// What the screen shows of the bytes that arrived, arrival by arrival.
QString shownOf(const QList<QByteArray>& chunks)
{
    // One screen takes the whole list of chunks, so whatever it must remember between arrivals is
    // tested too: a CR, half a character or an open escape sequence.
    ClusterScreen screen;
    for (const QByteArray& chunk : chunks)
        screen.append(chunk);
    return screen.text();
}

// CR LF, a lone CR and a lone LF each make one line end. When CR closes one arrival and LF opens
// the next, the pair must still count once, or "one" and "two" would have an empty line between
// them. Tab is the control character that stays.
TEST(ClusterText, TheScreenDropsControlCharactersAndReadsLineEnds)
{
    const struct {
        QList<QByteArray> chunks;
        const char* shown;  // UTF-8
    } cases[] = {
        {{"DX de EA3XYZ\a: 144300\a"}, "DX de EA3XYZ: 144300"},
        {{"one\r\ntwo\r\n"}, "one\ntwo\n"},
        {{"one\r", "\ntwo\n"}, "one\ntwo\n"},  // CR LF split between two arrivals
        {{"one\rtwo\n\n"}, "one\ntwo\n\n"},
        {{"a\tb\x1b[0m\x7f\x01"}, "a\tb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shownOf(c.chunks), QString::fromUtf8(c.shown));
    }
}

// Nodes send UTF-8 or Latin-1, colour their spots and clear the screen.
TEST(ClusterText, TheScreenReadsUtf8OrLatin1AndDropsWholeEscapeSequences)
{
    // The literals are cut after some hex escapes because a following letter such as "a" would
    // otherwise be read as another hex digit. Bytes that do not form valid UTF-8 are read one by
    // one as Latin-1, and those from 80 to 9f then vanish as control codes: ed a0 80 leaves "í"
    // and a no-break space. A lead byte at the end of an arrival stays open until the next one: e9
    // followed by a space turns out to be "é", c3 followed by b1 is "ñ".
    const struct {
        QList<QByteArray> chunks;
        const char* shown;  // UTF-8
    } cases[] = {
        {{"Se\xc3\xb1" "al fuerte"}, "Señal fuerte"},
        {{"Se\xf1" "al fuerte"}, "Señal fuerte"},                       // Latin-1
        {{"Se\xc3\xb1" "al y se\xf1" "al"}, "Señal y señal"},           // both in one line
        {{"Se\xc3", "\xb1" "al"}, "Señal"},                             // a character split between arrivals
        {{"caf\xe9", " ok\r\n"}, "café ok\n"},                          // Latin-1 at the end of an arrival
        {{"\xe2\x82\xac 5 \xf0\x9f\x93\xbb"}, "€ 5 📻"},
        {{"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80"}, "À¯ í\u00a0 ô"},  // overlong, surrogate, past U+10FFFF
        {{"\x1b[2J\x1b[31mDX de EA3XYZ\x1b[0m\r\n"}, "DX de EA3XYZ\n"},
        {{"a\x1b[3", "1mb\x1b", "[1;33", "mc"}, "abc"},                 // sequences split between arrivals
        {{"a\x1b(Bb\x1b" "7c\x1b#8d"}, "abcd"},                         // charset, save cursor, test pattern
        {{"a\x1b]0;node title\x07" "b\x1b]2;t\x1b\\c"}, "abc"},          // window titles, ended by BEL or ST
        {{"\x1b]0;never ended\r\nDX de F5ABC"}, "\nDX de F5ABC"},        // a line end ends it anyway
        {{"a\x1b\x1b[2Jb"}, "ab"},
        {{"a\x85" "b\x9b" "2Jc\x9d" "0;t\x9c" "d"}, "abcd"},             // C1 bytes, 8-bit CSI and OSC
        {{"a\xc2\x85" "b\xc2\x9b" "31mc"}, "abc"},                       // the same C1 in UTF-8
        {{"a\x1b[\xc3\xb1"}, "añ"},                                      // no final byte: the letter stands
        {{"one\x1b[K\r\ntwo"}, "one\ntwo"},
        // A stray C1 byte in a line that is not UTF-8 goes alone.
        {{"DX de EA3XYZ: 144300.0 F5ABC \x9d" "JN12 tnx 1830Z\r\nnext"}, "DX de EA3XYZ: 144300.0 F5ABC JN12 tnx 1830Z\nnext"},
        {{"a\x9d" "b", "c\r\nd"}, "abc\nd"},                          // the line ends in a later arrival
        {{"a\x90" "b\x9d" "c\x9f" "d\n"}, "abcd\n"},                   // one stray after another
        {{"caf\xe9 \x9e" "ok\r"}, "café ok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shownOf(c.chunks), QString::fromUtf8(c.shown));
    }
}

// Each line takes 21 characters with its line end, so 200 lines make 4200, far over the limit of
// 1000. Since the text must start at a line start, at most 47 whole lines, 987 characters, can
// remain.
TEST(ClusterText, ALongSessionKeepsOnlyTheLatestText)
{
    ClusterScreen screen(1000);
    bool trimmed = false;
    // The append call stands left of the ||, so it runs for each line; the other way round, the
    // first trimming would end the appending.
    for (int i = 0; i < 200; ++i)
        trimmed = screen.append(QStringLiteral("line %1 of the node\r\n").arg(i, 3, 10, QChar(u'0')).toLatin1())
                  || trimmed;
    EXPECT_TRUE(trimmed);
    EXPECT_LE(screen.text().size(), 1000);
    EXPECT_TRUE(screen.text().endsWith("line 199 of the node\n"));
    EXPECT_TRUE(screen.text().startsWith("line "));  // cut at a line start
}

// Gives each test a program folder of its own, so a Telnet.dat left by one test is not seen by the
// next.
class ClusterFileTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    // Opening for writing alone empties the file, so each case replaces the one before. The file
    // is closed as f goes out of scope, before the test reads it back. A failed ASSERT leaves this
    // helper but not the test that called it.
    void write(const QByteArray& content)
    {
        QFile f(folder.file("Telnet.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

TEST_F(ClusterFileTest, TelnetDatNamesTheLastNode)
{
    // An absent host means that no endpoint is returned. The third case shows that the first line
    // decides: it is empty, and the node on the second is not looked for. In "a:1:2" the port ends
    // at the second colon.
    const struct {
        QByteArray content;
        std::optional<QString> host;
        std::optional<QString> port;
    } cases[] = {
        {"dxc.example.net:7300\r\n", "dxc.example.net", "7300"},
        {"dxc.example.net\r\n", "dxc.example.net", std::nullopt},
        {"\r\nnode:23\r\n", std::nullopt, std::nullopt},
        {"a:1:2\r\n", "a", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        write(c.content);
        const std::optional<ClusterEndpoint> e = lastClusterEndpoint();
        // This has to stop the test on a mismatch, because the lines below take the expected host
        // out of its optional.
        ASSERT_EQ(e.has_value(), c.host.has_value());
        if (e) {
            EXPECT_EQ(e->host, *c.host);
            EXPECT_EQ(e->port, c.port);
        }
    }
    // The file still holds the last case, so the exact comparison also shows that remembering
    // replaces the text and does not add to it.
    ASSERT_TRUE(rememberClusterEndpoint("node.example", "8000"));
    QFile f(folder.file("Telnet.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "node.example:8000\r\n");
}

// A Telnet.dat that is no file of its own names no node, and is never read
// without end.
TEST_F(ClusterFileTest, TelnetDatThatIsNotAFileNamesNoNode)
{
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        // The first call takes away a file and the second a folder, so the path is free whichever
        // of the two the last case put there.
        QFile::remove(folder.file("Telnet.dat"));
        QDir(folder.file("Telnet.dat")).removeRecursively();
        test::placeNotAFile(folder.file("Telnet.dat"), c.kind);
        EXPECT_FALSE(lastClusterEndpoint().has_value());
    }
}

// A DX-cluster node on the loopback: takes one connection, keeps what it
// is sent, and sends what the test gives it.
class LoopbackNode {
public:
    QTcpServer server;
    // Null until the node accepts its first connection, then the latest one. The socket belongs to
    // the server, so nothing here deletes it.
    QTcpSocket* peer = nullptr;
    // Grows with what arrives, across connections too, until hears or the test empties it.
    QByteArray heard;
    bool peerGone = false;

    LoopbackNode()
    {
        // No port is given, so the system picks a free one and tests need not agree on a number;
        // port() tells which.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // This runs when the event loop delivers the connection, which may be before or after
            // the window learns that it is connected. Tests that need the peer therefore wait for
            // both.
            peer = server.nextPendingConnection();
            peerGone = false;
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { heard += peer->readAll(); });
            QObject::connect(peer, &QTcpSocket::disconnected, [this] { peerGone = true; });
        });
    }
    QString port() const { return QString::number(server.serverPort()); }
    void say(const QByteArray& text)
    {
        peer->write(text);
        // Hands the bytes to the system at once, without waiting for the event loop to write them.
        peer->flush();
    }
    // Waits until the node has heard `text` and forgets it.
    bool hears(const QByteArray& text)
    {
        // The text may arrive in pieces, so the whole buffer is searched again while waiting.
        // Afterwards the buffer is emptied even if the wait failed, together with what came around
        // the text; two lines that belong together have to be asked for in one call.
        const bool ok = waitFor([&] { return heard.contains(text); });
        heard.clear();
        return ok;
    }
};

// Joins the window fixture with a node of its own for each test, listening before the window opens
// so that its port can be written into Telnet.dat or the port box.
class ClusterWindowTest : public test::StationWindowTest {
protected:
    LoopbackNode node;
    QPushButton* connectButton() const { return ctl<QPushButton>("Command6"); }
    QString counters() const { return ctl<QLabel>("Label38")->text(); }
    void tick(int item)
    {
        // The list paints its check boxes itself, so there is no widget to click: the press and
        // release go to the viewport, at a point 8 pixels inside the row's left edge, where the
        // box is drawn. Ticking a row a second time unticks it.
        auto* list = ctl<QListWidget>("List1");
        QListWidgetItem* it = list->item(item);
        const QRect at = list->visualItemRect(it);
        // A click on the check box toggles it.
        const QPoint box(at.left() + 8, at.center().y());
        QMouseEvent down(QEvent::MouseButtonPress, box, list->viewport()->mapToGlobal(box), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, box, list->viewport()->mapToGlobal(box), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &up);
    }
};

TEST_F(ClusterWindowTest, AWindowOpensWithTheLastNodeAndDisconnected)
{
    QFile f(folder.file("Telnet.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("127.0.0.1:" + node.port().toLatin1() + "\r\n");
    // Closing writes the buffered bytes out, which has to happen before the window reads the file
    // as it opens.
    f.close();
    open(1);
    EXPECT_EQ(ctl<QLineEdit>("Text6", 0)->text(), "127.0.0.1");
    EXPECT_EQ(ctl<QLineEdit>("Text6", 1)->text(), node.port());
    EXPECT_TRUE(connectButton()->isEnabled());
    EXPECT_EQ(connectButton()->text(), "Conectar!");
    EXPECT_EQ(counters(), "(0 / 0)");
    for (const char* off : {"List1", "Command4", "Command7"})
        EXPECT_FALSE(ctl(off)->isEnabled()) << off;

    // Emptying the port disables connecting again.
    ctl<QLineEdit>("Text6", 1)->clear();
    EXPECT_FALSE(connectButton()->isEnabled());
}

TEST_F(ClusterWindowTest, ConnectsReceivesSpotsSendsASpotAndLeaves)
{
    open(1);
    auto* host = ctl<QLineEdit>("Text6", 0);
    auto* port = ctl<QLineEdit>("Text6", 1);
    test::typeText(host, "127.0.0.1");
    // A host without a port is not enough to connect.
    EXPECT_FALSE(connectButton()->isEnabled());
    // Enter in the host box moves on to the port box.
    test::press(host, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return port->hasFocus(); }));
    test::typeText(port, node.port());
    ASSERT_TRUE(connectButton()->isEnabled());

    test::click(connectButton());
    // Both ends are waited for, because the node can only speak once it has its peer.
    ASSERT_TRUE(waitFor([&] { return node.peer && connectButton()->text() == "Desconectar"; }));
    for (const char* on : {"List1", "Command4", "Command7"})
        EXPECT_TRUE(ctl(on)->isEnabled()) << on;
    EXPECT_EQ(counters(), "(0 / 0)");
    QFile telnet(folder.file("Telnet.dat"));
    ASSERT_TRUE(telnet.open(QIODevice::ReadOnly));
    EXPECT_EQ(telnet.readAll(), "127.0.0.1:" + node.port().toLatin1() + "\r\n");

    // Spots arrive; the node's bells are not shown.
    const QByteArray spots = "DX de EA3XYZ:    144300.0  F5ABC        JN12 tnx       1830Z\a\r\n"
                             "DX de EA5AA:     432200.0  EA6VQ        JM19\a tropo    1831Z\a\r\n";
    node.say(spots);
    auto* text4 = ctl<QPlainTextEdit>("Text4");
    ASSERT_TRUE(waitFor([&] { return text4->toPlainText().contains("EA6VQ"); }));
    EXPECT_FALSE(text4->toPlainText().contains(QChar(7)));
    EXPECT_EQ(text4->toPlainText(),
              "DX de EA3XYZ:    144300.0  F5ABC        JN12 tnx       1830Z\n"
              "DX de EA5AA:     432200.0  EA6VQ        JM19 tropo    1831Z\n");
    EXPECT_EQ(text4->textCursor().position(), text4->toPlainText().size());
    // The counter goes by the bytes received, so the bells and carriage returns count although the
    // text leaves them out.
    EXPECT_EQ(counters(), "(0.00KB / " + FormatarMida(spots.size()) + ")");

    // A spot: the three boxes after "DX ", Enter moving from box to box.
    auto* dx = ctl<QLineEdit>("Text7", 0);
    auto* freq = ctl<QLineEdit>("Text7", 1);
    auto* comment = ctl<QLineEdit>("Text7", 2);
    test::typeText(dx, "EA6VQ");
    test::press(dx, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return freq->hasFocus(); }));
    test::typeText(freq, "432200");
    test::press(freq, Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return comment->hasFocus(); }));
    test::typeText(comment, "JM19 tropo");
    test::click(ctl("Command7"));
    EXPECT_TRUE(node.hears("DX EA6VQ 432200 JM19 tropo\r\n"));
    EXPECT_TRUE(dx->text().isEmpty() && freq->text().isEmpty() && comment->text().isEmpty());

    // A command is counted among the bytes sent; the spot was not.
    test::typeText(ctl("Text5"), "sh/dx 5");
    test::click(ctl("Command4"));
    EXPECT_TRUE(node.hears("sh/dx 5\r\n"));
    EXPECT_TRUE(ctl<QLineEdit>("Text5")->text().isEmpty());
    // The command is 9 bytes with its line end, shown as 0.01KB. Had the spot's 28 bytes been
    // counted as well, the 37 would show as 0.04KB.
    ASSERT_TRUE(waitFor([&] { return counters().startsWith("(" + FormatarMida(9) + " /"); }));

    // The band filter: clear, then accept the ticked bands.
    tick(1);
    EXPECT_TRUE(node.hears("clear/spots\r\naccept/spots freq 70cm\r\n"));
    tick(0);
    EXPECT_TRUE(node.hears("clear/spots\r\naccept/spots freq 2m,70cm\r\n"));
    // Unticking 2m sends a filter for 70cm, and unticking 70cm then sends clear/spots alone.
    tick(0);
    tick(1);
    // Waiting for clear/spots by itself would already succeed on the first of the two filters. Its
    // place after the 70cm line, at the very end, shows that the second one has no accept line.
    EXPECT_TRUE(waitFor([&] { return node.heard.endsWith("70cm\r\nclear/spots\r\n"); }));
    node.heard.clear();

    // Leaving says goodbye and the controls go back.
    test::click(connectButton());
    EXPECT_TRUE(node.hears("BYE\r\n"));
    EXPECT_TRUE(waitFor([&] { return node.peerGone; }));
    EXPECT_EQ(connectButton()->text(), "Conectar!");
    for (const char* off : {"List1", "Command4", "Command7"})
        EXPECT_FALSE(ctl(off)->isEnabled()) << off;
    EXPECT_TRUE(shown().isEmpty());

    // Connecting again counts from zero; the text stays.
    test::click(connectButton());
    ASSERT_TRUE(waitFor([&] { return connectButton()->text() == "Desconectar"; }));
    EXPECT_EQ(counters(), "(0 / 0)");
    EXPECT_TRUE(text4->toPlainText().contains("F5ABC"));

    // The node closes: back to disconnected, without a message.
    ASSERT_TRUE(waitFor([&] { return node.peer && !node.peerGone; }));
    // The node's peer pointed at the old socket until the new connection was accepted, which is
    // why the wait above looks at peerGone too. Closing the old one would leave the window
    // connected.
    node.peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return connectButton()->text() == "Conectar!"; }));
    EXPECT_FALSE(ctl("Command4")->isEnabled());
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(ClusterWindowTest, ClosingTheWindowEndsTheConnectionWithoutGoodbye)
{
    open(1);
    ctl<QLineEdit>("Text6", 0)->setText("127.0.0.1");
    ctl<QLineEdit>("Text6", 1)->setText(node.port());
    test::click(connectButton());
    ASSERT_TRUE(waitFor([&] { return node.peer && connectButton()->text() == "Desconectar"; }));
    w->close();
    w.reset();
    EXPECT_TRUE(waitFor([&] { return node.peerGone; }));
    // The window's bytes come before its disconnect, so a goodbye would have been heard by now,
    // and nothing has emptied the buffer.
    EXPECT_FALSE(node.heard.contains("BYE"));
}

TEST_F(ClusterWindowTest, FailuresAreToldAndLeaveItDisconnected)
{
    open(1);
    auto* host = ctl<QLineEdit>("Text6", 0);
    auto* port = ctl<QLineEdit>("Text6", 1);

    // A port that is no port starts nothing.
    host->setText("127.0.0.1");
    port->setText("70000");
    test::click(connectButton());
    // The port is refused before a connection is tried, so the message is there without waiting.
    EXPECT_EQ(shown(), QStringList{"El puerto ha de ser un número de 1 a 65535"});
    EXPECT_EQ(connectButton()->text(), "Conectar!");

    // A node that refuses.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening for a moment finds a port that was free, and closing leaves nobody there to
    // answer. The number has to be read first, as a closed server reports port 0.
    const QString refusing = QString::number(closed.serverPort());
    closed.close();
    port->setText(refusing);
    test::click(connectButton());
    ASSERT_TRUE(waitFor([&] { return !messages.shown.isEmpty(); }));
    // The title is read straight from the list before shown() is called, since the next wait
    // counts on shown() having emptied it.
    EXPECT_EQ(messages.shown.first().box.title, "Error conexión");
    EXPECT_TRUE(shown().first().startsWith("Error en la conexión con 127.0.0.1: "));
    EXPECT_EQ(connectButton()->text(), "Conectar!");

    // A host that cannot be found.
    host->setText("no-such-node.invalid");
    // The .invalid ending is reserved and does not resolve, so the lookup fails whatever network
    // the test runs on.
    test::click(connectButton());
    ASSERT_TRUE(waitFor([&] { return !messages.shown.isEmpty(); }));
    EXPECT_EQ(shown(), QStringList{"No se ha podido estrablecer conexión con no-such-node.invalid"});
    EXPECT_EQ(connectButton()->text(), "Conectar!");
    EXPECT_FALSE(ctl("List1")->isEnabled());

    // And a new attempt still works.
    host->setText("127.0.0.1");
    port->setText(node.port());
    test::click(connectButton());
    EXPECT_TRUE(waitFor([&] { return connectButton()->text() == "Desconectar"; }));
}

// What an operator sees of a node that sends UTF-8 with colours, and Enter
// in the command box sending as "Enviar" does.
TEST_F(ClusterWindowTest, ShowsTheNodesTextAsWrittenAndEnterSendsTheCommand)
{
    open(1);
    auto* command = ctl<QLineEdit>("Text5");
    // Disconnected, Enter sends nothing and the line stays.
    command->setFocus();
    test::typeText(command, "sh/dx");
    test::press(command, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(command->text(), "sh/dx");

    ctl<QLineEdit>("Text6", 0)->setText("127.0.0.1");
    ctl<QLineEdit>("Text6", 1)->setText(node.port());
    test::click(connectButton());
    ASSERT_TRUE(waitFor([&] { return node.peer && connectButton()->text() == "Desconectar"; }));

    // One write mixes both encodings: the first line has its ñ in UTF-8, the second in Latin-1.
    // The colour and clearing sequences, the bell and the control code 85, in its two-byte and
    // one-byte forms, must leave no trace.
    node.say("\x1b[2J\x1b[H\x1b[31mSe\xc3\xb1" "al fuerte\x1b[0m en 144 \xc2\x85\x85\r\n"
             "EA3XYZ de EA5AA: se\xf1" "al S9\a\r\n");
    auto* text4 = ctl<QPlainTextEdit>("Text4");
    ASSERT_TRUE(waitFor([&] { return text4->toPlainText().contains("S9"); }));
    EXPECT_EQ(text4->toPlainText(), QString::fromUtf8("Señal fuerte en 144 \nEA3XYZ de EA5AA: señal S9\n"));

    const struct {
        int key;
        const char* typed;
    } enters[] = {{Qt::Key_Return, "sh/dx 5"}, {Qt::Key_Enter, "sh/wwv"}};
    // The line refused while disconnected is still in the box and would be joined to the first
    // command typed.
    command->clear();
    for (const auto& e : enters) {
        SCOPED_TRACE(e.typed);
        test::typeText(command, e.typed);
        test::press(command, e.key, Qt::NoModifier, "\r");
        EXPECT_TRUE(node.hears(QByteArray(e.typed) + "\r\n"));
        EXPECT_TRUE(command->text().isEmpty());
        EXPECT_TRUE(command->hasFocus());
    }
    EXPECT_TRUE(shown().isEmpty());
}

// The command line goes out in the encoding the node's own text comes in.
TEST_F(ClusterWindowTest, SendsInTheEncodingTheNodeWrites)
{
    // The window sends "ñ" as c3 b1 to a UTF-8 node and as f1 to a Latin-1 one, where "€" has no
    // code and becomes "?". One Latin-1 line from a node that has already written UTF-8 does not
    // change the choice. The Latin-1 node comes last, so what the earlier connections taught must
    // not carry over.
    struct Case {
        const char* what;
        QByteArray nodeSays;
        QByteArray heard;  // "ñ 5 €" typed
    };
    const std::vector<Case> cases = {
        {"a UTF-8 node", "Se\xc3\xb1" "al fuerte\r\n", "\xc3\xb1 5 \xe2\x82\xac\r\n"},
        {"a UTF-8 node relaying a Latin-1 comment", "Se\xc3\xb1" "al\r\nse\xf1" "al\r\n", "\xc3\xb1 5 \xe2\x82\xac\r\n"},
        {"a Latin-1 node", "Se\xf1" "al fuerte\r\n", "\xf1 5 ?\r\n"},
    };
    open(1);
    auto* command = ctl<QLineEdit>("Text5");
    auto* text4 = ctl<QPlainTextEdit>("Text4");
    ctl<QLineEdit>("Text6", 0)->setText("127.0.0.1");
    ctl<QLineEdit>("Text6", 1)->setText(node.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the wait below could be met by the socket of the case before.
        node.peer = nullptr;
        test::click(connectButton());
        ASSERT_TRUE(waitFor([&] { return node.peer && connectButton()->text() == "Desconectar"; }));
        // The text of earlier connections stays on the screen, so new text is recognised by its
        // growth.
        const qsizetype before = text4->toPlainText().size();
        node.say(c.nodeSays);
        ASSERT_TRUE(waitFor([&] { return text4->toPlainText().size() > before && text4->toPlainText().endsWith('\n'); }));
        command->setFocus();
        command->setText(QString::fromUtf8("ñ 5 €"));
        test::press(command, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_TRUE(waitFor([&] { return node.heard.endsWith("\r\n"); }));
        // The whole buffer is compared, in hex so that a failure prints the bytes and not
        // unreadable characters.
        EXPECT_EQ(node.heard.toHex().toStdString(), c.heard.toHex().toStdString());
        node.heard.clear();
        test::click(connectButton());
        // Waiting for the goodbye also empties the buffer, so the next case starts with nothing
        // heard.
        ASSERT_TRUE(node.hears("BYE\r\n"));
        ASSERT_TRUE(waitFor([&] { return node.peerGone; }));
    }
    EXPECT_TRUE(shown().isEmpty());
}

}  // namespace

namespace {

TEST_F(ClusterWindowTest, TheTabSpeaksCatalan)
{
    // The language has to be set before the window opens, and it lives in the program state that
    // other tests share, so it is set back at the end. The checks in between are EXPECTs, which
    // let the test run on to that line even when one fails.
    state().Idioma = 1;
    open(1);
    EXPECT_EQ(ctl<QLabel>("Label44")->text(), "Estació DX");
    EXPECT_EQ(ctl<QLabel>("Label33")->text(), "Text / Comanda a enviar");
    EXPECT_EQ(connectButton()->text(), "Connectar!");
    ctl<QLineEdit>("Text6", 0)->setText("127.0.0.1");
    ctl<QLineEdit>("Text6", 1)->setText(node.port());
    test::click(connectButton());
    EXPECT_TRUE(waitFor([&] { return connectButton()->text() == "Desconnectar"; }));
    test::click(connectButton());
    // Leaving changes the button at once, without waiting for the node to see the disconnect.
    EXPECT_EQ(connectButton()->text(), "Connectar!");
    state().Idioma = 0;
}

}  // namespace
