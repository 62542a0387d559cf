#include "updates/MessageBoxUserDriver.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include "ui/StandardColours.h"
#include "ui/WindowActivation.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Raises the box once more after its first frame: by then the window manager has mapped it.
// Raising takes no keys.
class RaiseWhenShown final : public QObject {
 public:
  explicit RaiseWhenShown(QWidget* box) : QObject(box) { box->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* box = static_cast<QWidget*>(watched);
      box->removeEventFilter(this);
      QTimer::singleShot(0, box, [box] { box->raise(); });
      deleteLater();
    }
    return false;
  }
};

}  // namespace

MessageBoxUserDriver::~MessageBoxUserDriver() {
  for (const QPointer<QMessageBox>& box : open_)
    delete box.data();
}

void MessageBoxUserDriver::show(const UpdateAlert& alert, bool asked,
                                std::function<void(Answer)> answered) {
  auto* box = new QMessageBox;
  ui::followAppearance(box);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(u"Velto"_s);
  box->setIcon(alert.kind == UpdateAlert::Kind::error ? QMessageBox::Warning
                                                      : QMessageBox::Information);
  box->setTextFormat(Qt::PlainText);
  box->setText(alert.title);
  // The informative text is rich text whenever Qt guesses so; the message and the feed's notes
  // are plain text, so they go in escaped, each as its own paragraph.
  QString informative = Qt::convertFromPlainText(alert.message);
  if (!alert.notes.isEmpty()) informative += Qt::convertFromPlainText(alert.notes);
  box->setInformativeText(informative);

  QAbstractButton* download = nullptr;
  if (alert.kind == UpdateAlert::Kind::updateAvailable) {
    download = box->addButton(u"Download"_s, QMessageBox::AcceptRole);
    box->setDefaultButton(static_cast<QPushButton*>(download));
    box->setEscapeButton(box->addButton(u"Later"_s, QMessageBox::RejectRole));
  } else {
    box->setStandardButtons(QMessageBox::Ok);
  }
  QObject::connect(box, &QDialog::finished, box, [box, download, answered = std::move(answered)] {
    answered(download && box->clickedButton() == download ? Answer::download : Answer::dismissed);
  });
  open_.removeAll(nullptr);
  open_.append(box);
  new RaiseWhenShown(box);
  ui::keepAboveFloatingWindows(box);
  // The alert of a check the user asked for takes the keys; another comes when a check ends,
  // maybe while the user types in another window, and leaves the keys there.
  if (asked) {
    ui::bringForward(box);
  } else {
    ui::showUnasked(box);
  }
}

void MessageBoxUserDriver::bringForward() {
  open_.removeAll(nullptr);
  for (const QPointer<QMessageBox>& box : std::as_const(open_))
    ui::bringForward(box.data());
}

}  // namespace velto
