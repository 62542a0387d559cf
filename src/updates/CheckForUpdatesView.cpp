#include "updates/CheckForUpdatesView.h"

#include "updates/CheckForUpdatesViewModel.h"

namespace velto {

using namespace Qt::StringLiterals;

CheckForUpdatesView::CheckForUpdatesView(Updater& updater, Scheduler& scheduler, QObject* parent)
    : QAction(parent), viewModel_(new CheckForUpdatesViewModel(updater, scheduler, this)) {
  connect(this, &QAction::triggered, viewModel_, &CheckForUpdatesViewModel::checkForUpdates);
  connect(viewModel_, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this,
          &CheckForUpdatesView::refresh);
  connect(viewModel_, &CheckForUpdatesViewModel::isCheckingForUpdatesChanged, this,
          &CheckForUpdatesView::refresh);
  refresh();
}

void CheckForUpdatesView::refresh() {
  if (viewModel_->isCheckingForUpdates()) {
    setText(u"Checking for updates..."_s);
    setEnabled(false);
    return;
  }
  setText(u"Check for Updates…"_s);
  setEnabled(viewModel_->canCheckForUpdates());
}

}  // namespace velto
