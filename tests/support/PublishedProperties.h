#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace velto::test {

// Watches the properties an object declares itself (QObject's objectName left out) as a view
// bound to them would: whenever a property's change signal goes out, it reads the property
// through QObject::property(), and keeps what the signal carried next to it.
class PublishedProperties : public QObject {
  Q_OBJECT

 public:
  explicit PublishedProperties(QObject& target);

  // Every property has a change signal.
  testing::AssertionResult allNotify() const;
  // Every change signal went out after its value was stored: each read gave the value the
  // signal carried (where it carries one of the property's type), and the last read gives what
  // the property holds now. Each property named in `changed` must have changed meanwhile.
  testing::AssertionResult readNewValuesOnNotify(const QStringList& changed) const;
  // For a walk in steps: since the last call (or the start), every property that changed was
  // announced, and its last announcement read the value it holds now. Each call starts a step.
  testing::AssertionResult settled();

 private slots:
  void notified();

 private:
  struct Watch {
    QMetaProperty property;
    QVariant initial;
    QVariantList reads;
    QVariant atStep;          // the value when the current step began
    qsizetype stepReads = 0;  // reads before the current step
    std::unique_ptr<QSignalSpy> signal;
  };

  QString nameOf(const Watch& watch) const;

  QObject& target_;
  std::vector<Watch> watches_;
};

}  // namespace velto::test
