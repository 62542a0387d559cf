#pragma once

#include <QCoreApplication>

#include "core/UserEnvironment.h"

namespace velto {

// What the web engine needs before the application object exists, so that it can be loaded
// later (when the workspace first shows) and draws without OpenGL: shared GL contexts (without
// them the engine crashes when it starts after the application under xcb), no GL integration of
// the xcb platform and Qt Quick's software renderer. A variable the user has set is left as it
// is, and the programs Velto starts do not get those set here. Call it before QApplication is
// made.
inline void prepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
    UserEnvironment::setForVelto("QT_XCB_GL_INTEGRATION", "none");
  }
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
    UserEnvironment::setForVelto("QT_QUICK_BACKEND", "software");
  }
}

}  // namespace velto
