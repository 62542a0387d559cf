#include "chat_model/TextEdit.h"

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

QString TextEdit::canonicalId() const {
  // Upper-case hex digits; the text is ASCII, so no Unicode case mapping is needed.
  QString text = id.toString(QUuid::WithoutBraces);
  for (QChar& c : text) {
    if (c >= u'a' && c <= u'f') c = QChar(c.unicode() - u'a' + u'A');
  }
  return text;
}

}  // namespace velto
