/*
 * Supplies a table of RedlineCase values: small documents with decided edits at the start, in the
 * middle and at the end, in CR LF text, in an empty document, and of every type together. It also
 * supplies reviewedText, which reads a rendered redline the way the user reads it. The
 * RenderRedline tests build each case's RedlineDocument and check that its final text equals the
 * reviewed text.
 */
#pragma once

#include <QList>
#include <QString>

#include "chat_model/RedlineDocument.h"

namespace velto::test {

// Decided edits over a document, wherever they land: the review draws them and Apply writes them.
struct RedlineCase {
  const char* name;
  QString document;
  QList<TextEdit> edits;

  // Blocks are made from the same text as the document, so <<id:N>> names in an edit's
  // formatSameAs resolve against it.
  RedlineDocument redline() const {
    const AttributedText text(document);
    return RedlineDocument(text, edits, DocumentTextProcessor::makeTextBlocks(text).blocks);
  }
};

inline QList<RedlineCase> redlineCases() {
  // Insertions default to accepted and order 0; change builds a ranged edit whose decision and
  // order must be given.
  const auto insert = [](qsizetype at, const QString& text, bool accepted = true,
                         qint64 order = 0) {
    return TextEdit{.type = EditType::insert,
                    .range = {at, 0},
                    .replacementText = text,
                    .isAccepted = accepted,
                    .orderIndex = order};
  };
  const auto change = [](EditType type, DocumentRange range, std::optional<QString> text,
                         bool accepted, qint64 order) {
    return TextEdit{.type = type,
                    .range = range,
                    .replacementText = std::move(text),
                    .isAccepted = accepted,
                    .orderIndex = order};
  };
  // Thirty "word " units, trimmed of the closing blank, make a one-line passage of 149 units.
  QString passage;
  for (int i = 0; i < 30; ++i)
    passage += QStringLiteral("word ");
  passage = passage.trimmed();
  // Offsets used below: in intro "Body" starts at 6 and the text ends at 10. In crlf the CR LF
  // takes units 5 and 6, so "Body" starts at 7 and the text ends at 11.
  const QString intro = QStringLiteral("Intro\nBody");
  const QString crlf = QStringLiteral("Intro\r\nBody");
  // In "Intro\nBody\nEnd", "Body" is (6, 4), "End" is (11, 3) and the text ends at 14.
  return {
      {"at the start", intro, {insert(0, QStringLiteral("Top"))}},
      {"in the middle", intro, {insert(6, QStringLiteral("Added line"))}},
      {"a passage in the middle", intro, {insert(6, passage)}},
      {"at the end", intro, {insert(10, QStringLiteral("Thank you."))}},
      {"at the end, spaced", intro, {insert(10, QStringLiteral(" Thank you for reading."))}},
      {"a new statement at the end", intro, {insert(10, QStringLiteral("The end."))}},
      {"after a closing line break", intro + u'\n', {insert(11, QStringLiteral("Thank you."))}},
      {"into an empty document", QString(), {insert(0, QStringLiteral("Thank you for reading."))}},
      {"into an empty document, spaced", QString(), {insert(0, QStringLiteral(" Thank you."))}},
      {"CR LF, in the middle", crlf, {insert(7, QStringLiteral("Added"))}},
      {"CR LF, at the end", crlf, {insert(11, QStringLiteral("Added"))}},
      {"CR LF, a passage", crlf + QStringLiteral("\r\n"), {insert(7, passage)}},
      {"every kind, decided",
       QStringLiteral("Intro\nBody\nEnd"),
       {insert(0, QStringLiteral("Top"), true, 0),
        change(EditType::replace, {6, 4}, QStringLiteral("Corpus"), true, 1),
        insert(11, QStringLiteral("Rejected"), false, 2),
        change(EditType::remove, {11, 3}, std::nullopt, true, 3),
        insert(14, QStringLiteral("Last"), true, 4)}},
      {"rejected changes stay",
       intro,
       {change(EditType::replace, {0, 5}, QStringLiteral("Start"), false, 0),
        change(EditType::remove, {6, 4}, std::nullopt, false, 1),
        insert(10, QStringLiteral("More"), true, 2)}},
  };
}

// What the review shows once the edits are decided, read as the user reads it: the struck-through
// text goes, the rest stays.
inline QString reviewedText(const RedlineDocument& document) {
  const AttributedText drawn = document.renderRedline();
  // Rejected text is drawn underlined rather than struck, so it stays in the reviewed text; only
  // struck runs are dropped.
  QString shown;
  for (const AttributedText::Run& run : drawn.runs()) {
    if (!run.attributes.contains(attr::strikethrough))
      shown += drawn.text().sliced(run.start, run.length);
  }
  return shown;
}

}  // namespace velto::test
