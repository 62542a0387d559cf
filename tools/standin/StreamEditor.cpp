#include "StreamEditor.h"

#include <QRegularExpression>

namespace velto::standin {
namespace {

struct Block {
  QString id;
  QString text;
};

QList<Block> blocksOf(const QString& context) {
  static const QRegularExpression annotated(QStringLiteral(R"(^(<<id:\d+>>) (.*)$)"));
  QList<Block> blocks;
  for (const QString& line : context.split(u'\n')) {
    const auto match = annotated.match(line);
    if (match.hasMatch()) blocks.append({match.captured(1), match.captured(2)});
  }
  return blocks;
}

// Splits a text into word-sized deltas, the way a model streams.
QStringList deltas(const QString& text) {
  QStringList pieces;
  static const QRegularExpression word(QStringLiteral(R"(\S+\s*)"));
  for (auto it = word.globalMatch(text); it.hasNext();)
    pieces.append(it.next().captured());
  return pieces;
}

QString corrected(const QString& line, QStringList& reasons) {
  QString text = line;
  const auto apply = [&](const QRegularExpression& pattern, const QString& replacement,
                         const char* reason) {
    const QString before = text;
    text.replace(pattern, replacement);
    // Several misspellings share one reason, which is given once.
    if (text != before && !reasons.contains(QString::fromUtf8(reason)))
      reasons.append(QString::fromUtf8(reason));
  };
  static const QRegularExpression doubled(
      QStringLiteral(R"(\b(\w+)(\s+\1\b)+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  apply(doubled, QStringLiteral("\\1"), "Removes a repeated word.");

  static const std::pair<const char*, const char*> kMisspellings[] = {
      {"teh", "the"},
      {"recieve", "receive"},
      {"wich", "which"},
      {"seperate", "separate"},
      {"definately", "definitely"},
      {"occured", "occurred"},
      {"untill", "until"},
      {"alot", "a lot"},
  };
  for (const auto& [wrong, right] : kMisspellings) {
    apply(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(wrong))),
          QString::fromLatin1(right), "Corrects the spelling.");
  }

  static const QRegularExpression spaces(QStringLiteral(R"((?<=\S) {2,}(?=\S))"));
  apply(spaces, QStringLiteral(" "), "Collapses double spaces.");

  static const QRegularExpression sentenceStart(QStringLiteral(R"((^|[.!?]\s+)(\p{Ll}))"));
  const QString before = text;
  QString capitalised;
  qsizetype last = 0;
  for (auto it = sentenceStart.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    capitalised += text.mid(last, match.capturedStart(2) - last) + match.captured(2).toUpper();
    last = match.capturedEnd(2);
  }
  text = capitalised + text.mid(last);
  if (text != before) reasons.append(QStringLiteral("Capitalises the start of a sentence."));
  return text;
}

}  // namespace

EditorAnswer answerPrompt(const QString& prompt, const QString& context) {
  const QList<Block> blocks = blocksOf(context);
  EditorAnswer answer;
  answer.thinking = deltas(QStringLiteral("The document has %1 numbered blocks. I check each for "
                                          "repeated words, spelling, spacing and capitalisation.")
                               .arg(blocks.size()));
  for (const Block& block : blocks) {
    QStringList reasons;
    const QString text = corrected(block.text, reasons);
    if (text != block.text) {
      answer.edits.append({QStringLiteral("replace"), block.id, {}, text, reasons.join(u' ')});
    }
  }
  static const QRegularExpression add(QStringLiteral(R"(\badd\b)"),
                                      QRegularExpression::CaseInsensitiveOption);
  if (add.match(prompt).hasMatch()) {
    // An empty document has no block to follow: an insertion that names none goes at the end.
    const bool empty = blocks.isEmpty();
    answer.edits.append({QStringLiteral("insert"), empty ? QString() : blocks.last().id,
                         empty ? QString() : QStringLiteral("after"),
                         QStringLiteral(" Thank you for reading."),
                         QStringLiteral("Adds a closing sentence, as asked.")});
  }
  answer.message =
      deltas(answer.edits.isEmpty() ? QStringLiteral("The text reads well; I have no changes.")
                                    : QStringLiteral("I propose %1 change%2.")
                                          .arg(answer.edits.size())
                                          .arg(answer.edits.size() == 1 ? "" : "s"));
  return answer;
}

}  // namespace velto::standin
