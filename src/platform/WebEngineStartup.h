#pragma once

#include <QCoreApplication>

namespace velto {

// What the web engine needs before the application object exists, so that it can be loaded
// later (when the workspace first shows) and draws without OpenGL: shared GL contexts (without
// them the engine crashes when it starts after the application under xcb), no GL integration of
// the xcb platform and Qt Quick's software renderer. A variable the user has set is left as it
// is. Call it before QApplication is made.
inline void prepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
  }
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
    qputenv("QT_QUICK_BACKEND", "software");
  }
}

}  // namespace velto
