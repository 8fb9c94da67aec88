#pragma once

#include <QStringList>

#include <functional>

namespace kx::test {

// The texts of the real message boxes that come up while `act` runs, each
// answered with its default button as an operator would.
QStringList realBoxes(const std::function<void()>& act);

}  // namespace kx::test
