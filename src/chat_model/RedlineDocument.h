#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <array>

#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/EditState.h"
#include "chat_model/TextEdit.h"
#include "core/AttributedText.h"

namespace velto {

// The separators that set an insertion apart from the text around it, the same in the review and
// in the text written back. Insertions are new blocks, sent as bare text that does not say
// whether it is a few words or a passage, so the text decides: one that spans lines, is long, or
// opens as a new statement does ("The …", "This …") stands as a paragraph of its own, set off by a
// blank line; a few words take a line of their own. Lengths count characters as the user sees
// them. A line break is the document's own (CR LF in a CR LF document).
struct InsertionSpacing {
  static constexpr qsizetype kParagraphOpeningLength = 50;  // longer opens a paragraph
  static constexpr qsizetype kParagraphClosingLength = 99;  // longer closes one
  static constexpr std::array<QLatin1StringView, 2> kParagraphOpeners{
      QLatin1StringView("the "), QLatin1StringView("this ")};  // of the lower-case text

  // In front of an insertion that lands right after text: a blank line before a paragraph, else
  // one line break.
  static QString before(const QString& insertion);
  // After an insertion that does not end in spacing and has text after it (or ends a text that
  // ended with a line break): a blank line after a long or many-line passage, else one line break.
  static QString after(const QString& insertion);
};

// `replacement` for the text `replaced` with the formatting of the characters it keeps: an edit
// that rewrites a line with one word changed keeps most of it. The two are aligned by a character
// diff, a kept character carries its attributes (bold, italic, a link, its paragraph's element),
// characters put in where others were taken out take the format of the first taken out (a bold
// word replaced by another stays bold), and those only put in take their neighbour's (the
// character before them, or at the start the first kept one). A changed stretch of more than 4000
// characters (old and new) takes the attributes of its first replaced character, as does all of a
// replacement that keeps none; with nothing replaced, `otherwise`.
AttributedText keepingFormat(const AttributedText& replaced, const QString& replacement,
                             const Attributes& otherwise);

// The document under review and the edits proposed for it. A value: changing the decisions of a
// copy leaves other copies alone. Every edit's range refers to `originalText`.
struct RedlineDocument {
  QString originalText;
  AttributedText originalAttributedString;  // fixed at creation
  QList<TextEdit> edits;                    // in arrival order
  QList<EditState> undoStack;               // most recent toggle last
  QList<DocumentTextProcessor::TextBlock> textBlocks;

  RedlineDocument() = default;
  // A captured document, before any request: no edits, history or blocks.
  explicit RedlineDocument(const AttributedText& document);
  // The document a response answered, with its converted edits and the request's blocks.
  RedlineDocument(const AttributedText& document, QList<TextEdit> edits,
                  QList<DocumentTextProcessor::TextBlock> textBlocks);

  // Steps one edit through pending → accepted → rejected → pending and records the step; an
  // index outside `edits` changes nothing.
  void toggleEdit(qsizetype index);
  // Restores the decision before the most recent toggle.
  void undoLastToggle();

  // Every edit marked for review: removals red and struck through, insertions green and
  // underlined, rejected changes red and underlined; each marked range carries the edit's
  // attr::veltoEditId. Unchanged text takes the system text colour.
  AttributedText renderRedline() const;
  // The original text with the accepted edits applied, inserted text spaced onto lines of its own
  // exactly as renderRedline draws it.
  AttributedText finalAttributedText() const;
  // Where an offset of the original text is in the final text: moved by the accepted edits in
  // front of it (text inserted at it included), at the end of the new text when an edit replaced
  // or removed text around it.
  qsizetype finalOffset(qsizetype offset) const;
  // The format of the first character of the named block, as captured; the system text colour
  // alone when there is no such block.
  Attributes formatAttributes(const QString& blockId) const;

  bool operator==(const RedlineDocument&) const = default;

 private:
  AttributedText applyAccepted(qsizetype* tracked) const;
};

}  // namespace velto
