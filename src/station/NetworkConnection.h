#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kx {

// The network connection (`ConnexioXarxa`) and the chat of every log
// window. Registered once from main().
void registerNetwork();

namespace network {

// Asks the operator's name on the network; a test installs its answers.
using NameAsker = std::function<QString(QWidget* owner)>;
NameAsker setNameAsker(NameAsker asker);

// Attaches this station to another station's program folder, chosen by the
// user: checks it, moves the program's data there, takes the server's clock
// and the operator's name, and shows the connection in the main caption.
// Whatever refuses the folder leaves the station as it was.
void connectToStation(QWidget* owner);

}  // namespace network

}  // namespace kx
