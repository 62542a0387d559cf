#include "workspace/WorkspacePageView.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"
#include "workspace/BridgeEvents.h"
#include "workspace/KeptChanges.h"
#include "workspace/LogLines.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"

using namespace Qt::StringLiterals;

namespace velto {

WorkspacePageView::WorkspacePageView(const EngineSource& engine, const WorkspaceServices& services,
                                     WindowOpener& windows, QWidget* parent)
    : QWidget(parent), engine_(engine), services_(services) {
  setObjectName(u"workspace"_s);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Starting the engine holds the program for a moment (its module loads, its first page is
  // made): the loading state is drawn first, in the page's own colours, and the engine starts
  // on the turn after that frame. It covers the page until the page's load has ended.
  loading_ = new QWidget(this);
  loading_->setObjectName(u"workspace-loading"_s);
  loading_->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(loading_);
  column->addStretch();
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch();
  row->addWidget(new ui::Spinner(
      {.side = 16,
       .radius = 6,
       .line = 2,
       .sweep = 270,
       .turn = std::chrono::milliseconds(1000),
       .color =
           [](const QWidget&) { return ui::Palette::color(ui::PaletteColor::secondaryLabel); }},
      loading_));
  loadingText_ = new QLabel(tr("Loading…"), loading_);
  row->addWidget(loadingText_);
  row->addStretch();
  column->addLayout(row);
  column->addStretch();
  styleLoading();
  ui::Palette::onChange(loading_, [this](Appearance) { styleLoading(); });
  loading_->setGeometry(rect());
  loading_->raise();
  loading_->installEventFilter(this);

  services.notifications.observe(
      notification::kOpenPermissionsWindow, this,
      [&windows](const Notification&) { windows.open(u"permissions-manager"_s); });
}

bool WorkspacePageView::eventFilter(QObject* watched, QEvent* event) {
  // Painted (and so on the screen once this event returns): the engine may hold the program now.
  if (watched == loading_ && event->type() == QEvent::Paint && !engineRequested_) {
    engineRequested_ = true;
    QTimer::singleShot(0, this, &WorkspacePageView::startEngine);
  }
  return QWidget::eventFilter(watched, event);
}

void WorkspacePageView::startEngine() {
  const Result<WebPageFactory*> factory = engine_();
  engine_ = {};
  if (factory) {
    webViewStore_ = std::make_unique<WebViewStore>(**factory, services_);
    // Under the loading state, which goes when the page's load has ended.
    static_cast<QVBoxLayout*>(layout())->addWidget(webViewStore_->webView().widget());
    loading_->raise();
    connect(webViewStore_.get(), &WebViewStore::loadEnded, loading_, &QWidget::hide);
  } else {
    Log::write(workspace_log::pageNotLoaded(factory.error().description()));
    loading_->hide();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    notice_ = new QLabel(tr("The workspace could not be started."), this);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    // Why, below: what the user can change is in it.
    reason_ = new QLabel(factory.error().description(), this);
    reason_->setObjectName(u"workspace-unavailable-reason"_s);
    reason_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    reason_->setWordWrap(true);
    reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    reason_->setFixedWidth(kReasonWidth);  // wrapped lines need a width to be measured at
    layout->addStretch();
    layout->addWidget(notice_);
    layout->addSpacing(8);
    auto* row = new QHBoxLayout;  // centred, and as tall as its wrapped lines
    row->addStretch();
    row->addWidget(reason_);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    styleNotice();
    ui::Palette::onChange(this, [this](Appearance) { styleNotice(); });
  }
}

// The store and its page go before the widgets: the page's widget is one of them.
WorkspacePageView::~WorkspacePageView() {
  webViewStore_.reset();
}

QCoro::Task<bool> WorkspacePageView::saveBeforeLeaving(LeaveReason reason) {
  QPointer<WorkspacePageView> self(this);
  if (!webViewStore_ || unsavedGivenUp_) co_return true;
  const PageSaveOutcome outcome =
      co_await webViewStore_->saveBeforeLeaving(kSaveBeforeLeavingLimit);
  if (!self) co_return true;
  if (outcome.answered && outcome.unsaved.isEmpty()) co_return true;
  Log::write(workspace_log::unsavedBeforeLeaving(outcome.unsaved.size(), outcome.answered));
  // Kept in a file first: the clipboard's copy leaves with Velto, and Velto may end before the
  // user answers.
  const QString keptIn = keepNotSaved(outcome.unsaved);
  if (reason == LeaveReason::ending) co_return true;
  // Shown over the main window while it is there, else on its own.
  QWidget* over = isVisible() ? window() : nullptr;
  auto* dialog = new UnsavedChangesDialog(reason, outcome.unsaved, outcome.answered, keptIn, over);
  dialog->open();
  dialog->raise();
  dialog->activateWindow();
  // Deleted once answered: the answer comes on a later turn, queued on the dialog itself.
  QPointer<UnsavedChangesDialog> shown(dialog);
  asking_ = dialog;
  askingFor_ = reason;
  const int result = co_await qCoro(dialog, &QDialog::finished);
  if (shown) shown->deleteLater();
  const bool goOn = reason == LeaveReason::sessionEnded || result == QDialog::Accepted;
  if (self && goOn) unsavedGivenUp_ = true;
  co_return goOn;
}

void WorkspacePageView::stopAsking() {
  if (!asking_ || !asking_->isVisible()) return;
  if (askingFor_ == LeaveReason::quit) {
    asking_->accept();
  } else {
    asking_->reject();
  }
}

// The log names them by their ids and says where they are kept, never their names or text (a
// document is named after its first words).
QString WorkspacePageView::keepNotSaved(const QList<UnsavedDocument>& unsaved) const {
  if (unsaved.isEmpty()) return {};
  QStringList ids;
  for (const UnsavedDocument& document : unsaved)
    ids.append(document.id);
  if (services_.keptChangesFolder.isEmpty()) {
    Log::write(workspace_log::notSaved(ids, {}));
    return {};
  }
  const Result<QString> kept = keepUnsavedChanges(services_.keptChangesFolder, unsaved);
  Log::write(kept ? workspace_log::notSaved(ids, *kept)
                  : workspace_log::notKept(ids, kept.error().description()));
  return kept.value_or(QString());
}

void WorkspacePageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::Palette::color(ui::PaletteColor::appBackgroundColor));
}

void WorkspacePageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (loading_) loading_->setGeometry(rect());
}

void WorkspacePageView::styleLoading() {
  QPalette palette = loading_->palette();
  palette.setColor(QPalette::Window, ui::Palette::color(ui::PaletteColor::appBackgroundColor));
  palette.setColor(QPalette::WindowText, ui::Palette::color(ui::PaletteColor::secondaryLabel));
  loading_->setPalette(palette);
  loadingText_->setFont(ui::font(ui::TextStyle::body));
}

void WorkspacePageView::styleNotice() {
  QPalette palette = notice_->palette();
  palette.setColor(QPalette::WindowText, ui::Palette::color(ui::PaletteColor::secondaryLabel));
  notice_->setPalette(palette);
  notice_->setFont(ui::font(ui::TextStyle::body));
  reason_->setPalette(palette);
  reason_->setFont(ui::font(ui::TextStyle::subheadline));
}

}  // namespace velto
