#pragma once

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace kx::test {

// A control of the window by its objectName; the test fails where the window
// has none (the null returned then ends it at its first use).
template <class T = QWidget>
T* child(const QWidget* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

}  // namespace kx::test
