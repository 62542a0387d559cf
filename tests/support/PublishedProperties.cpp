/*
 * Records, for each property a QObject declares beyond QObject's own, its first value and every
 * value read back whenever its notify signal fires, then checks those records. The constructor
 * connects each notify signal to notified(), which reads every property that signal announces.
 * allNotify and readNewValuesOnNotify judge the whole run, while settled() compares current values
 * with the previous step and then starts a new step.
 */
#include "PublishedProperties.h"

#include <QMetaMethod>
#include <algorithm>

namespace velto::test {

using namespace Qt::StringLiterals;

PublishedProperties::PublishedProperties(QObject& target) : target_(target) {
  const QMetaObject& type = *target.metaObject();
  const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("notified()"));
  // Starting at QObject's property count skips the properties inherited from QObject itself, such
  // as objectName.
  for (int i = QObject::staticMetaObject.propertyCount(); i < type.propertyCount(); ++i) {
    Watch watch{.property = type.property(i), .initial = type.property(i).read(&target)};
    watch.atStep = watch.initial;
    if (watch.property.hasNotifySignal()) {
      // Each QSignalSpy keeps the arguments of every emission, to be compared with what the slot
      // read at that notice.
      watch.signal = std::make_unique<QSignalSpy>(&target, watch.property.notifySignal());
      // One signal may announce several properties: the slot reads them all.
      connect(&target, watch.property.notifySignal(), this, slot, Qt::UniqueConnection);
    }
    watches_.push_back(std::move(watch));
  }
}

void PublishedProperties::notified() {
  for (Watch& watch : watches_) {
    // senderSignalIndex tells which signal fired, so only the properties it announces are read.
    if (watch.property.notifySignalIndex() == senderSignalIndex()) {
      watch.reads.append(target_.property(watch.property.name()));
    }
  }
}

QString PublishedProperties::nameOf(const Watch& watch) const {
  return QString::fromLatin1(target_.metaObject()->className()) + u"::"_s +
         QString::fromLatin1(watch.property.name());
}

testing::AssertionResult PublishedProperties::allNotify() const {
  QStringList silent;
  for (const Watch& watch : watches_) {
    if (!watch.property.hasNotifySignal()) silent.append(nameOf(watch));
  }
  if (silent.isEmpty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no change signal: " << silent.join(u", "_s).toStdString();
}

testing::AssertionResult PublishedProperties::readNewValuesOnNotify(
    const QStringList& changed) const {
  QStringList faults;
  for (const QString& name : changed) {
    if (target_.metaObject()->indexOfProperty(name.toLatin1().constData()) < 0) {
      faults.append(QString::fromLatin1(target_.metaObject()->className()) + u"::"_s + name +
                    u" is not a property"_s);
    }
  }
  for (const Watch& watch : watches_) {
    if (!watch.signal) continue;
    const QString name = nameOf(watch);
    const QMetaMethod notify = watch.property.notifySignal();
    // Arguments are compared with reads only when the signal's first parameter has the property's
    // type: changed(int) for an int property qualifies, while a signal without parameters does
    // not.
    const bool carriesValue =
        notify.parameterCount() > 0 && notify.parameterMetaType(0) == watch.property.metaType();
    for (qsizetype i = 0; carriesValue && i < std::min(watch.reads.size(), watch.signal->size());
         ++i) {
      if (watch.reads[i] != watch.signal->at(i).at(0)) {
        faults.append(name + u": notice %1 read another value than it announced"_s.arg(i + 1));
      }
    }
    if (!watch.reads.isEmpty() && watch.reads.last() != watch.property.read(&target_)) {
      faults.append(name + u": the last notice read another value than the one now held"_s);
    }
    // A property listed as changed must have read, at some notice, a value different from its
    // first one.
    if (changed.contains(QString::fromLatin1(watch.property.name())) &&
        !std::ranges::any_of(watch.reads,
                             [&](const QVariant& read) { return read != watch.initial; })) {
      faults.append(name + u" never changed"_s);
    }
  }
  if (faults.isEmpty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << faults.join(u"; "_s).toStdString();
}

testing::AssertionResult PublishedProperties::settled() {
  QStringList faults;
  for (Watch& watch : watches_) {
    const QVariant now = watch.property.read(&target_);
    // stepReads is the read count at the previous settled() call, so more reads since then means
    // the change was announced.
    const bool announced = watch.reads.size() > watch.stepReads;
    if (!announced && now != watch.atStep) {
      faults.append(nameOf(watch) + u" changed unannounced"_s);
    } else if (announced && watch.reads.last() != now) {
      faults.append(nameOf(watch) +
                    u": the last notice read another value than the one now held"_s);
    }
    // Recording the current value and read count starts the next step, so each call judges only
    // changes since the previous one.
    watch.atStep = now;
    watch.stepReads = watch.reads.size();
  }
  if (faults.isEmpty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << faults.join(u"; "_s).toStdString();
}

}  // namespace velto::test
