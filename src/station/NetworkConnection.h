#pragma once

#include <QString>

class QWidget;

namespace kx {

// The network connection (`ConnexioXarxa`) and the chat of every log
// window. Registered once from main().
void registerNetwork();

namespace network {

// Attaches this station to another station's program folder, chosen by the
// user: checks it, moves the program's data there, takes the server's clock
// and the operator's name, and shows the connection in the main caption.
// Whatever refuses the folder leaves the station as it was.
void connectToStation(QWidget* owner);

}  // namespace network

}  // namespace kx
