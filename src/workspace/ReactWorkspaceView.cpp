#include "workspace/ReactWorkspaceView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"
#include "workspace/BridgeEvents.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"

using namespace Qt::StringLiterals;

namespace velto {

ReactWorkspaceView::ReactWorkspaceView(const EngineSource& engine,
                                       const WorkspaceServices& services, WindowOpener& windows,
                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(u"workspace"_s);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  const Result<WebPageFactory*> factory = engine();
  if (factory) {
    webViewStore_ = std::make_unique<WebViewStore>(**factory, services);
    layout->addWidget(webViewStore_->webView().widget());
  } else {
    Log::write(u"WebView failed to load: "_s + factory.error().description());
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

  services.notifications.observe(
      notification::kOpenPermissionsWindow, this,
      [&windows](const Notification&) { windows.open(u"permissions-manager"_s); });
}

// The store and its page go before the widgets: the page's widget is one of them.
ReactWorkspaceView::~ReactWorkspaceView() {
  webViewStore_.reset();
}

void ReactWorkspaceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::Palette::color(ui::PaletteColor::appBackgroundColor));
}

void ReactWorkspaceView::styleNotice() {
  QPalette palette = notice_->palette();
  palette.setColor(QPalette::WindowText, ui::Palette::color(ui::PaletteColor::secondaryLabel));
  notice_->setPalette(palette);
  notice_->setFont(ui::font(ui::TextStyle::body));
  reason_->setPalette(palette);
  reason_->setFont(ui::font(ui::TextStyle::subheadline));
}

}  // namespace velto
