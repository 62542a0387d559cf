#include "workspace/UnsavedChangesDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Palette.h"
#include "ui/TextStyles.h"
#include "ui/WindowActivation.h"

using namespace Qt::StringLiterals;

namespace velto {

QString UnsavedChangesDialog::textOf(const QList<UnsavedDocument>& unsaved) {
  QStringList parts;
  for (const UnsavedDocument& document : unsaved)
    parts.append(document.name + u"\n\n"_s + document.text);
  return parts.join(u"\n\n\n"_s);
}

UnsavedChangesDialog::UnsavedChangesDialog(LeaveReason reason,
                                           const QList<UnsavedDocument>& unsaved, bool answered,
                                           const QString& keptIn, QWidget* parent)
    : QDialog(parent) {
  setObjectName(u"unsaved-changes"_s);
  setWindowTitle(tr("Unsaved Changes"));
  setModal(true);
  ui::keepAboveFloatingWindows(this);  // opened as soon as it is made
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);

  heading_ = new QLabel(answered ? tr("Velto couldn't save your changes.")
                                 : tr("Velto couldn't make sure your changes were saved."),
                        this);
  heading_->setWordWrap(true);
  column->addWidget(heading_);
  const bool kept = !keptIn.isEmpty();
  QString body;
  switch (reason) {
    case LeaveReason::signOut:
      body = kept
                 ? tr("They're kept in the file below, so signing out won't lose them. You can "
                      "also copy them, or stay and try again.")
                 : tr("If you sign out now, they're lost. Copy them first, or stay and try again.");
      break;
    case LeaveReason::quit:
    case LeaveReason::ending:  // never asked: WorkspacePageView logs it instead
      body = kept ? tr("They're kept in the file below, so quitting won't lose them. You can also "
                       "copy them, or stay and try again.")
                  : tr("If you quit now, they're lost. Copy them first, or stay and try again.");
      break;
    case LeaveReason::sessionEnded:
      body =
          kept ? tr("You've been signed out, so they can't be saved. They're kept in the file "
                    "below, and you can copy them now.")
               : tr("You've been signed out, so they can't be saved. Copy them now to keep them.");
      break;
  }
  body_ = new QLabel(body, this);
  body_->setWordWrap(true);
  column->addWidget(body_);
  if (kept) {
    file_ = new QLabel(QDir::toNativeSeparators(keptIn), this);
    file_->setObjectName(u"unsaved-file"_s);
    file_->setWordWrap(true);
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(file_);
  }

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  if (!unsaved.isEmpty()) {
    text_ = new QPlainTextEdit(textOf(unsaved), this);
    text_->setObjectName(u"unsaved-text"_s);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setMinimumSize(420, 160);
    column->addWidget(text_, 1);
    auto* copy = new QPushButton(tr("Copy"), this);
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
    buttons->addWidget(copy);
  }
  buttons->addStretch();
  if (reason == LeaveReason::sessionEnded) {
    auto* close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
  } else {
    auto* leave = new QPushButton(
        reason == LeaveReason::quit ? tr("Quit Anyway") : tr("Sign Out Anyway"), this);
    leave->setAutoDefault(false);
    auto* stay = new QPushButton(tr("Stay"), this);
    stay->setDefault(true);
    connect(leave, &QPushButton::clicked, this, &QDialog::accept);
    connect(stay, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(leave);
    buttons->addWidget(stay);
  }
  column->addLayout(buttons);

  style();
  ui::Palette::onChange(this, [this](Appearance) { style(); });
  setMinimumWidth(460);
}

void UnsavedChangesDialog::style() {
  using ui::Palette;
  using ui::PaletteColor;
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Palette::color(PaletteColor::appBackgroundColor));
  colours.setColor(QPalette::WindowText, Palette::color(PaletteColor::primaryLabel));
  colours.setColor(QPalette::Base, Palette::color(PaletteColor::controlBackground));
  colours.setColor(QPalette::Text, Palette::color(PaletteColor::primaryLabel));
  colours.setColor(QPalette::Button, Palette::color(PaletteColor::secondaryBackground));
  colours.setColor(QPalette::ButtonText, Palette::color(PaletteColor::secondaryForeground));
  colours.setColor(QPalette::Highlight, Palette::color(PaletteColor::accentColor));
  setPalette(colours);
  QPalette secondary = colours;
  secondary.setColor(QPalette::WindowText, Palette::color(PaletteColor::secondaryLabel));
  body_->setPalette(secondary);
  QFont headline = ui::font(ui::TextStyle::headline);
  heading_->setFont(headline);
  body_->setFont(ui::font(ui::TextStyle::body));
  if (file_) {
    file_->setPalette(colours);
    file_->setFont(ui::font(ui::TextStyle::subheadline));
  }
}

}  // namespace velto
