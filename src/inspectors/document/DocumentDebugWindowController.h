#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSize>

namespace velto {

class AuthenticationManager;
class Clipboard;
class DocumentDebugView;
class LibraryManager;
class Scheduler;
class StateFile;

// Owns the document inspector's window, "Document Debug Inspector": a toolbar with the refresh
// button over a DocumentDebugView (whose model starts loading as the controller is made). The
// window opens where it was last left (its geometry is kept in Velto's state under
// kGeometryKey), or centred on the screen at 900 × 700 the first time.
class DocumentDebugWindowController : public QObject {
  Q_OBJECT

 public:
  static constexpr auto kGeometryKey = "windows/DocumentDebugWindow";
  static constexpr QSize kContentSize{900, 700};

  DocumentDebugWindowController(LibraryManager& library, AuthenticationManager& account,
                                Clipboard& clipboard, StateFile& state, Scheduler& scheduler,
                                QObject* parent = nullptr);
  // Keeps the window's geometry (when it was shown) and closes it.
  ~DocumentDebugWindowController() override;

  // Shows the window, or brings it forward when it is already open.
  void show();

  QMainWindow* window() const { return window_; }
  DocumentDebugView* view() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void saveGeometry();

  StateFile& state_;
  QPointer<QMainWindow> window_;
  DocumentDebugView* view_ = nullptr;
  bool centreOnShow_ = false;
  bool shown_ = false;
};

}  // namespace velto
