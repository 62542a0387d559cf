/*
 * Describes a TextEdit for display and logs: a short summary of what it changes, and its id in one
 * fixed form.
 */
#include "chat/TextEdit.h"

namespace velto {

using namespace Qt::StringLiterals;

QString TextEdit::summary() const {
  const QString original = originalText.value_or(QString());
  const QString replacement = replacementText.value_or(QString());
  switch (type) {
    case EditType::remove:
      return original;
    case EditType::insert:
      return replacement;
    case EditType::replace:
      return original + u" → "_s + replacement;
  }
  return {};
}

// Uppercase without braces: the form the log lines print for an edit.
QString TextEdit::canonicalId() const {
  return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace velto
