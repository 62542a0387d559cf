#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "core/Result.h"
#include "platform/WebPage.h"
#include "workspace/UnsavedChangesDialog.h"
#include "workspace/WorkspaceServices.h"

class QLabel;

namespace velto {

class WebViewStore;
class WindowOpener;

// The workspace: the main window's content once the user is signed in and onboarded. It makes
// one WebViewStore and shows its page edge to edge over the app background (the page is
// transparent until it paints, so a dark desktop sees no white flash), never smaller than
// 800 × 400; until the page's load has ended a loading state covers it. The engine starts on the
// turn after the loading state's first frame, so a view never shown starts none. While it exists,
// "OpenPermissionsWindow" opens the permissions window. Deleting the view deletes the store and
// its page; showing the workspace again makes new ones.
class WorkspacePageView : public QWidget {
  Q_OBJECT

 public:
  // Gives the web engine's page factory; called once, on the turn after the view's first frame.
  using EngineSource = std::function<Result<WebPageFactory*>()>;

  static constexpr int kMinimumWidth = 800;
  static constexpr int kMinimumHeight = 400;

  WorkspacePageView(const EngineSource& engine, const WorkspaceServices& services,
                    WindowOpener& windows, QWidget* parent = nullptr);
  ~WorkspacePageView() override;

  // Nothing before the engine has started, or when it could not be had.
  WebViewStore* webViewStore() const { return webViewStore_.get(); }
  // The loading state over the page, shown from the start until the page's load has ended.
  QWidget* loadingView() const { return loading_; }

  // How long the page may take to save before the workspace goes.
  static constexpr std::chrono::milliseconds kSaveBeforeLeavingLimit{5000};

  // Before the workspace goes: the page saves every change it has not saved yet, and the view
  // waits for its answer (at most kSaveBeforeLeavingLimit). When something could not be saved, it
  // is kept in a file (keepUnsavedChanges, in WorkspaceServices::keptChangesFolder) and
  // UnsavedChangesDialog says so, names the file and shows the text to copy (when `ending`, only
  // the log says so, and the view goes on). True: go on; false: the user chose to stay. Once the
  // user has chosen to go without them, the view is not asked again. The view must be kept until
  // this ends.
  QCoro::Task<bool> saveBeforeLeaving(LeaveReason reason);
  // Velto is ending (a signal, the desktop session's end) while a saveBeforeLeaving waits for the
  // user (the changes are already kept in their file): the question ends as "Stay" would for a
  // sign-out and as "Quit Anyway" for a quit.
  void stopAsking();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void styleNotice();
  void styleLoading();
  void startEngine();
  QString keepNotSaved(const QList<UnsavedDocument>& unsaved) const;

  EngineSource engine_;
  WorkspaceServices services_;
  bool engineRequested_ = false;

  std::unique_ptr<WebViewStore> webViewStore_;
  QLabel* notice_ = nullptr;
  QLabel* reason_ = nullptr;
  static constexpr int kReasonWidth = 520;
  QWidget* loading_ = nullptr;
  QLabel* loadingText_ = nullptr;
  bool unsavedGivenUp_ = false;
  // The question saveBeforeLeaving waits on, and what it was asked for.
  QPointer<UnsavedChangesDialog> asking_;
  LeaveReason askingFor_ = LeaveReason::quit;
};

}  // namespace velto
