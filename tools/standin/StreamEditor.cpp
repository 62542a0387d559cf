#include "StreamEditor.h"

#include <aspell.h>

#include <QRegularExpression>
#include <mutex>
#include <optional>

namespace velto::standin {
namespace {

// Aspell's English dictionary, with every spelling it holds ("colour" and "color" alike), read
// from the system's files alone: the user's own word and replacement lists would change the
// answers from one machine to the next.
class Dictionary {
 public:
  Dictionary() {
    AspellConfig* config = new_aspell_config();
    aspell_config_replace(config, "lang", "en");
    aspell_config_replace(config, "encoding", "utf-8");
    aspell_config_replace(config, "sug-mode", "normal");
    aspell_config_replace(config, "personal", "");
    aspell_config_replace(config, "repl", "");
    AspellCanHaveError* made = new_aspell_speller(config);
    delete_aspell_config(config);
    if (aspell_error_number(made) != 0) {
      qFatal("The stand-in's editor needs Aspell's English dictionary (aspell-en): %s",
             aspell_error_message(made));
    }
    speller = to_aspell_speller(made);
    // Aspell offers no split of "alot" and puts "alto" first.
    aspell_speller_store_replacement(speller, "alot", -1, "a lot", -1);
  }
  ~Dictionary() { delete_aspell_speller(speller); }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  static Dictionary& shared() {
    static Dictionary dictionary;
    return dictionary;
  }

  // None for a word it knows, or one it has nothing to offer for.
  std::optional<QString> firstSuggestion(const QString& word) {
    const QByteArray utf8 = word.toUtf8();
    std::lock_guard lock(mutex);
    if (aspell_speller_check(speller, utf8.constData(), int(utf8.size())) != 0) return {};
    const AspellWordList* suggestions =
        aspell_speller_suggest(speller, utf8.constData(), int(utf8.size()));
    if (!suggestions) return {};
    AspellStringEnumeration* each = aspell_word_list_elements(suggestions);
    const char* first = aspell_string_enumeration_next(each);
    std::optional<QString> found;
    if (first) found = QString::fromUtf8(first);
    delete_aspell_string_enumeration(each);
    return found;
  }

 private:
  // The stand-in answers on several threads; a speller serves one at a time.
  std::mutex mutex;
  AspellSpeller* speller = nullptr;
};

// Whether one letter added, taken away or changed, or two neighbours swapped, make `a` into `b`.
bool oneEditOrSwapApart(QStringView a, QStringView b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  qsizetype i = 0;
  while (i < a.size() && a[i] == b[i])
    ++i;
  if (a.size() != b.size()) return a.mid(i) == b.mid(i + 1);
  if (i == a.size()) return false;
  if (a.mid(i + 1) == b.mid(i + 1)) return true;
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.mid(i + 2) == b.mid(i + 2);
}

// Each lower-case ASCII word of three letters or more that the dictionary does not know, in the
// dictionary's first suggestion (in lower case) where that is one edit or one swap away. Names and
// other capitalised words, and words with a letter beyond ASCII, a digit or an underscore in them
// stay as they are, so that an answer never turns on the dictionary's view of them.
QString withSpellingCorrected(const QString& text) {
  static const QRegularExpression word(QStringLiteral(R"([\w\p{M}]+(?:['\x{2019}][\w\p{M}]+)*)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression lowerAscii(QStringLiteral(R"(^[a-z]+(?:'[a-z]+)*$)"));
  QString result;
  qsizetype last = 0;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    const QString found = match.captured();
    if (found.size() < 3 || !lowerAscii.match(found).hasMatch()) continue;
    const std::optional<QString> suggestion = Dictionary::shared().firstSuggestion(found);
    if (!suggestion || !oneEditOrSwapApart(found, suggestion->toLower())) continue;
    result += QStringView(text).mid(last, match.capturedStart() - last);
    result += suggestion->toLower();
    last = match.capturedEnd();
  }
  result += QStringView(text).mid(last);
  return result;
}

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

  const QString respelled = withSpellingCorrected(text);
  if (respelled != text) {
    text = respelled;
    reasons.append(QStringLiteral("Corrects the spelling."));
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
