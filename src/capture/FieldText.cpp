#include "capture/FieldText.h"

namespace velto {

namespace {

QString comparable(QString text) {
  text.replace(QChar(0x2028), u'\n');
  text.remove(u'\r');
  while (text.endsWith(u'\n'))
    text.chop(1);
  return text;
}

bool isBreak(QChar c) {
  return c == u'\n' || c == QChar(0x2028);
}

// The line breaks at the end, carriage returns left out.
qsizetype trailingBreaks(const QString& text) {
  qsizetype breaks = 0;
  for (qsizetype i = text.size() - 1; i >= 0 && (isBreak(text[i]) || text[i] == u'\r'); --i) {
    breaks += isBreak(text[i]);
  }
  return breaks;
}

}  // namespace

bool sameCharacters(QString a, QString b) {
  return comparable(std::move(a)) == comparable(std::move(b));
}

void endAsPlainText(AttributedText& text, const QString& plain) {
  qsizetype extra = trailingBreaks(text.text()) - trailingBreaks(plain);
  qsizetype end = text.length();
  while (extra > 0 && end > 0) {
    const QChar c = text.text()[end - 1];
    if (isBreak(c)) --extra;
    --end;
  }
  // A carriage return that went with the last break dropped goes with it.
  while (end > 0 && end < text.length() && text.text()[end - 1] == u'\r')
    --end;
  if (end < text.length()) text.remove(end, text.length() - end);
}

}  // namespace velto
