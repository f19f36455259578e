#pragma once

// The headers the tests of views, windows and the store parse, compiled once for all of them
// (tests/CMakeLists.txt): the test framework, Qt Widgets and the store. Only widely used, stable
// headers belong here: a change to any of them rebuilds every such test.

#include "support/PrecompiledSystemTestHeaders.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Store/StudioStore.hpp"
