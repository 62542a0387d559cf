#include "updates/MessageBoxUserDriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace velto {

using namespace Qt::StringLiterals;

MessageBoxUserDriver::~MessageBoxUserDriver() {
  for (const QPointer<QMessageBox>& box : open_)
    delete box.data();
}

void MessageBoxUserDriver::show(const UpdateAlert& alert, std::function<void(Answer)> answered) {
  auto* box = new QMessageBox;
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
  box->open();
  box->raise();
  box->activateWindow();
}

}  // namespace velto
