#include "chat_model/RedlineDocument.h"

#include <QHash>
#include <algorithm>
#include <dtl/dtl.hpp>
#include <numeric>
#include <set>
#include <string>

#include "chat_model/LogLines.h"
#include "core/Color.h"
#include "core/EditColors.h"
#include "core/Log.h"
#include "core/Unicode.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

using TextBlock = DocumentTextProcessor::TextBlock;

QVariant colorValue(const Color& color) {
  return QVariant::fromValue(color);
}

Attributes textColorOnly() {
  return {{attr::foreground, colorValue(Color::named(Color::Named::text))}};
}

// The drawn formats are the same for every edit but for its id: their colours are made once.
Attributes withEditId(const Attributes& format, const QString& editId) {
  Attributes attributes = format;
  attributes.insert(attr::veltoEditId, editId);
  return attributes;
}

Attributes removalSet(const QString& editId) {
  static const Attributes format = [] {
    const EditColors colors = EditColors::removal();
    return Attributes{{attr::foreground, colorValue(colors.text)},
                      {attr::background, colorValue(colors.tint)},
                      {attr::strikethrough, int(LineStyle::single)},
                      {attr::strikethroughColor, colorValue(colors.line)}};
  }();
  return withEditId(format, editId);
}

Attributes rejectionSet(const QString& editId) {
  static const Attributes format = [] {
    const EditColors colors = EditColors::removal();
    return Attributes{{attr::foreground, colorValue(colors.text)},
                      {attr::background, colorValue(colors.tint)},
                      {attr::underline, int(LineStyle::single)},
                      {attr::underlineColor, colorValue(colors.line)}};
  }();
  return withEditId(format, editId);
}

Attributes insertionSet(const QString& editId) {
  static const Attributes format = [] {
    const EditColors colors = EditColors::insertion();
    return Attributes{{attr::foreground, colorValue(colors.text)},
                      {attr::background, colorValue(colors.tint)},
                      {attr::underline, int(LineStyle::single)},
                      {attr::underlineColor, colorValue(colors.line)}};
  }();
  return withEditId(format, editId);
}

// Furthest into the text first, so the offsets of those still to come stay valid. At one offset a
// remove or replace before the insertions, so inserted text is never overwritten; insertions at
// one offset latest-arrived first, which leaves them in arrival order.
bool appliesBefore(const TextEdit& a, const TextEdit& b) {
  if (a.range.location != b.range.location) return a.range.location > b.range.location;
  const bool aInserts = a.type == EditType::insert;
  const bool bInserts = b.type == EditType::insert;
  if (aInserts != bInserts) return bInserts;
  return a.orderIndex > b.orderIndex;
}

QList<const TextEdit*> inApplicationOrder(const QList<TextEdit>& edits, bool acceptedOnly) {
  QList<const TextEdit*> sorted;
  sorted.reserve(edits.size());
  for (const TextEdit& edit : edits) {
    if (!acceptedOnly || edit.accepted()) sorted.append(&edit);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TextEdit* a, const TextEdit* b) { return appliesBefore(*a, *b); });
  return sorted;
}

// Blanks, tabs and line breaks: an insertion next to one needs no separator on that side.
bool isSpacing(QChar character) {
  return character == u' ' || character == u'\t' || DocumentTextProcessor::isLineBreak(character);
}

bool containsLineBreak(const QString& text) {
  return std::any_of(text.begin(), text.end(), DocumentTextProcessor::isLineBreak);
}

// Changes a text from its end towards its start, as edits in application order do, and builds the
// result in one pass at the end. Offsets are those of the original text: everything changed so
// far lies at or after the frontier, and the original before it is untouched.
class Splicer {
 public:
  // `overrides` go onto every run of the original (the redline draws all text in one colour).
  explicit Splicer(const AttributedText& original, const Attributes& overrides = {})
      : original_(original),
        text_(original.text()),
        runs_(original.runs()),
        frontier_(text_.size()),
        overridden_(!overrides.isEmpty()) {
    if (overridden_) {
      // A document has few distinct formats: runs of equal ones share one overridden copy
      // rather than each copying its attributes.
      constexpr qsizetype kRememberedFormats = 16;
      QList<std::pair<Attributes, Attributes>> formats;
      for (auto& run : runs_) {
        const auto known = std::find_if(formats.cbegin(), formats.cend(), [&run](const auto& f) {
          return f.first == run.attributes;
        });
        if (known != formats.cend()) {
          run.attributes = known->second;
          continue;
        }
        Attributes attributes = run.attributes;
        attributes.insert(overrides);
        if (formats.size() < kRememberedFormats) formats.append({run.attributes, attributes});
        run.attributes = std::move(attributes);
      }
    }
  }

  // Why [from, to) cannot be changed or marked now; nothing when it can.
  std::optional<QString> refusal(qsizetype from, qsizetype to) const {
    if (from < 0 || to < from || to > text_.size()) {
      return u"its range lies outside the text (length %1)"_s.arg(text_.size());
    }
    if (to > frontier_) return u"its range overlaps a range already changed"_s;
    if (splitsPair(from) || splitsPair(to)) return u"its range splits a surrogate pair"_s;
    return std::nullopt;
  }

  // The character at an offset of the text as changed so far; nothing at its end.
  std::optional<QChar> characterAt(qsizetype offset) const {
    if (offset < frontier_) return text_[offset];
    if (head_) return head_->character;
    return std::nullopt;
  }
  // Offsets never pass the frontier, so the character before one is the original's.
  std::optional<QChar> characterBefore(qsizetype offset) const {
    if (offset < 1) return std::nullopt;
    return text_[offset - 1];
  }
  Attributes attributesAt(qsizetype offset) const {
    if (offset < frontier_) return originalAttributesAt(offset);
    return head_ ? head_->attributes : Attributes{};
  }
  Attributes originalAttributesAt(qsizetype offset) const {
    auto after = std::upper_bound(
        runs_.cbegin(), runs_.cend(), offset,
        [](qsizetype at, const AttributedText::Run& run) { return at < run.start; });
    if (after == runs_.cbegin()) return {};
    --after;
    return offset < after->start + after->length ? after->attributes : Attributes{};
  }
  qsizetype originalLength() const { return text_.size(); }

  // Replaces [from, to) of the original, which must lie before the frontier (see refusal()).
  void replace(qsizetype from, qsizetype to, const AttributedText& inserted) {
    if (from == to && inserted.isEmpty()) return;
    if (!inserted.isEmpty()) {
      head_ = Head{inserted.text().front(), inserted.attributesAt(0)};
    } else if (to < frontier_) {
      head_ = Head{text_[to], originalAttributesAt(to)};
    }
    frontier_ = from;
    changes_.append({from, to, inserted});
  }

  // Adds attributes over [from, to) of the original; a later mark wins where marks overlap.
  void mark(qsizetype from, qsizetype to, const Attributes& attributes) {
    if (from < to) marks_.append({from, to, attributes});
  }

  AttributedText result() const;

 private:
  struct Head {
    QChar character;
    Attributes attributes;
  };
  struct Change {
    qsizetype from;
    qsizetype to;
    AttributedText inserted;
  };
  struct Mark {
    qsizetype from;
    qsizetype to;
    Attributes attributes;
  };

  bool splitsPair(qsizetype offset) const {
    return offset > 0 && offset < text_.size() && text_[offset - 1].isHighSurrogate() &&
           text_[offset].isLowSurrogate();
  }

  AttributedText original_;
  QString text_;
  QList<AttributedText::Run> runs_;
  qsizetype frontier_;
  bool overridden_;
  std::optional<Head> head_;  // the first character at the frontier
  QList<Change> changes_;     // in the order made: from the end of the text backwards
  QList<Mark> marks_;         // in the order made
};

// The longest changed middle (old and new characters together) aligned character by character;
// the time of the alignment grows with its square.
constexpr qsizetype kLongestAlignedChange = 4000;

std::u16string utf16(QStringView text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

AttributedText Splicer::result() const {
  if (changes_.isEmpty() && marks_.isEmpty() && !overridden_) return original_;

  // The marks that cover a stretch of the original are found by sweeping over their ends.
  const qsizetype markCount = marks_.size();
  QList<qsizetype> byStart(markCount);
  std::iota(byStart.begin(), byStart.end(), 0);
  QList<qsizetype> byEnd = byStart;
  std::sort(byStart.begin(), byStart.end(),
            [this](qsizetype a, qsizetype b) { return marks_[a].from < marks_[b].from; });
  std::sort(byEnd.begin(), byEnd.end(),
            [this](qsizetype a, qsizetype b) { return marks_[a].to < marks_[b].to; });
  QList<qsizetype> cuts;
  cuts.reserve(2 * markCount);
  for (const Mark& mark : marks_) {
    cuts.append(mark.from);
    cuts.append(mark.to);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  qsizetype nextStart = 0, nextEnd = 0, nextCut = 0, run = 0;
  std::set<qsizetype> active;  // by the order in which the marks were made
  qsizetype inserted = 0;
  for (const Change& change : changes_)
    inserted += change.inserted.length();
  AttributedText::Builder built;
  built.reserve(text_.size() + inserted, runs_.size() + 2 * changes_.size() + 2 * markCount + 1);

  const auto takeOriginal = [&](qsizetype from, qsizetype to) {
    for (qsizetype at = from; at < to;) {
      while (nextStart < markCount && marks_[byStart[nextStart]].from <= at)
        active.insert(byStart[nextStart++]);
      while (nextEnd < markCount && marks_[byEnd[nextEnd]].to <= at)
        active.erase(byEnd[nextEnd++]);
      while (nextCut < cuts.size() && cuts[nextCut] <= at)
        ++nextCut;
      while (runs_[run].start + runs_[run].length <= at)
        ++run;
      qsizetype end = std::min(to, runs_[run].start + runs_[run].length);
      if (nextCut < cuts.size()) end = std::min(end, cuts[nextCut]);
      Attributes attributes = runs_[run].attributes;
      for (qsizetype mark : active)
        attributes.insert(marks_[mark].attributes);
      built.append(QStringView(text_).sliced(at, end - at), attributes);
      at = end;
    }
  };

  qsizetype at = 0;
  for (auto change = changes_.crbegin(); change != changes_.crend(); ++change) {
    takeOriginal(at, change->from);
    built.append(change->inserted);
    at = change->to;
  }
  takeOriginal(at, text_.size());
  return built.take();
}

// Whether the edit may be applied or drawn now; says why not in a warning line.
bool admit(const Splicer& splicer, const TextEdit& edit, const QString& where) {
  const auto refusal = splicer.refusal(edit.range.location, edit.range.end());
  if (!refusal) return true;
  Log::write(chat_model_log::editSkipped(edit, where, *refusal));
  return false;
}

// The format of the block's first character, or the text colour alone.
template <class AttributesAt>
Attributes formatOfBlock(const TextBlock* block, qsizetype textLength, AttributesAt attributesAt) {
  if (block && block->range.location >= 0 && block->range.location < textLength) {
    return attributesAt(block->range.location);
  }
  return textColorOnly();
}

// Looks blocks up by annotation, the first of equal ones, without a search per edit.
class BlockIndex {
 public:
  explicit BlockIndex(const QList<TextBlock>& blocks) : blocks_(blocks) {}
  const TextBlock* find(const QString& id) {
    if (index_.isEmpty() && !blocks_.isEmpty()) {
      for (qsizetype i = blocks_.size() - 1; i >= 0; --i)
        index_.insert(blocks_[i].id, i);
    }
    const auto it = index_.constFind(id);
    return it == index_.cend() ? nullptr : &blocks_[*it];
  }

 private:
  const QList<TextBlock>& blocks_;
  QHash<QString, qsizetype> index_;
};

// The line break that separators use: the document's own, so a CR LF file stays one.
QString lineBreakOf(const QString& document) {
  return document.contains(u"\r\n"_s) ? u"\r\n"_s : u"\n"_s;
}

// An insertion with the separators that put it on lines of its own, as the review draws it and
// as it is written back. Nothing goes after an insertion that ends the text, unless the text
// ended with a line break, which it then keeps: no line feed the field never had.
QString spacedInsertion(const Splicer& splicer, qsizetype offset, const QString& text,
                        const QString& lineBreak) {
  const auto separator = [&lineBreak](const QString& spacing) {
    return QString(spacing).replace(u"\n"_s, lineBreak);
  };
  QString spaced;
  const auto before = splicer.characterBefore(offset);
  if (before && !isSpacing(*before) && (text.isEmpty() || !isSpacing(text.front()))) {
    spaced = separator(InsertionSpacing::before(text));
  }
  spaced += text;
  const auto at = splicer.characterAt(offset);
  const bool endsText = !at;
  const bool textEndedWithBreak = endsText && before && DocumentTextProcessor::isLineBreak(*before);
  if ((!endsText || textEndedWithBreak) && (spaced.isEmpty() || !isSpacing(spaced.back()))) {
    spaced += separator(InsertionSpacing::after(text));
  }
  return spaced;
}

}  // namespace

AttributedText keepingFormat(const AttributedText& replaced, const QString& replacement,
                             const Attributes& otherwise) {
  const QString& old = replaced.text();
  const qsizetype oldLength = old.size();
  const qsizetype newLength = replacement.size();
  qsizetype prefix = 0;
  while (prefix < oldLength && prefix < newLength && old[prefix] == replacement[prefix])
    ++prefix;
  if (prefix > 0 && old[prefix - 1].isHighSurrogate()) --prefix;
  qsizetype suffix = 0;
  while (suffix < oldLength - prefix && suffix < newLength - prefix &&
         old[oldLength - 1 - suffix] == replacement[newLength - 1 - suffix]) {
    ++suffix;
  }
  if (suffix > 0 && old[oldLength - suffix].isLowSurrogate()) --suffix;

  // Each new character's attributes where it is kept; nothing for an inserted one.
  QList<std::optional<Attributes>> kept(newLength);
  for (qsizetype i = 0; i < prefix; ++i)
    kept[i] = replaced.attributesAt(i);
  for (qsizetype i = 0; i < suffix; ++i)
    kept[newLength - suffix + i] = replaced.attributesAt(oldLength - suffix + i);
  const QStringView oldMiddle = QStringView(old).mid(prefix, oldLength - prefix - suffix);
  const QStringView newMiddle = QStringView(replacement).mid(prefix, newLength - prefix - suffix);
  if (!oldMiddle.isEmpty() && !newMiddle.isEmpty() &&
      oldMiddle.size() + newMiddle.size() <= kLongestAlignedChange) {
    dtl::Diff<char16_t, std::u16string> diff(utf16(oldMiddle), utf16(newMiddle));
    diff.compose();
    // Between two kept characters, those put in where others were taken out take the format of
    // the first taken out (a bold word replaced by another stays bold).
    std::optional<Attributes> takenOut;
    QList<qsizetype> putIn;
    const auto endHunk = [&] {
      for (const qsizetype at : putIn)
        kept[at] = takenOut;
      takenOut.reset();
      putIn.clear();
    };
    for (const auto& [character, step] : diff.getSes().getSequence()) {
      if (step.type == dtl::SES_COMMON) {
        endHunk();
        kept[prefix + step.afterIdx - 1] = replaced.attributesAt(prefix + step.beforeIdx - 1);
      } else if (step.type == dtl::SES_DELETE) {
        if (!takenOut) takenOut = replaced.attributesAt(prefix + step.beforeIdx - 1);
      } else {
        putIn.append(prefix + step.afterIdx - 1);
      }
    }
    endHunk();
  } else if (!oldMiddle.isEmpty()) {
    for (qsizetype i = 0; i < newMiddle.size(); ++i)
      kept[prefix + i] = replaced.attributesAt(prefix);
  }

  // An inserted character takes its neighbour's; both halves of a pair take the first's.
  const auto firstKept =
      std::find_if(kept.cbegin(), kept.cend(), [](const auto& attributes) { return attributes; });
  Attributes neighbour = firstKept != kept.cend() ? **firstKept
                         : oldLength > 0          ? replaced.attributesAt(0)
                                                  : otherwise;
  AttributedText::Builder built;
  for (qsizetype i = 0; i < newLength; ++i) {
    if (kept[i] && !(i > 0 && replacement[i].isLowSurrogate())) neighbour = *kept[i];
    built.append(QStringView(replacement).mid(i, 1), neighbour);
  }
  return built.take();
}

QString InsertionSpacing::before(const QString& insertion) {
  const QString lower = insertion.toLower();
  const bool opener = std::any_of(kParagraphOpeners.begin(), kParagraphOpeners.end(),
                                  [&](QLatin1StringView word) { return lower.startsWith(word); });
  const bool paragraph = containsLineBreak(insertion) ||
                         hasMoreGraphemesThan(insertion, kParagraphOpeningLength) || opener;
  return paragraph ? u"\n\n"_s : u"\n"_s;
}

QString InsertionSpacing::after(const QString& insertion) {
  const bool paragraph =
      containsLineBreak(insertion) || hasMoreGraphemesThan(insertion, kParagraphClosingLength);
  return paragraph ? u"\n\n"_s : u"\n"_s;
}

RedlineDocument::RedlineDocument(const AttributedText& document)
    : originalText(document.text()), originalAttributedString(document) {}

RedlineDocument::RedlineDocument(const AttributedText& document, QList<TextEdit> edits,
                                 QList<DocumentTextProcessor::TextBlock> textBlocks)
    : originalText(document.text()),
      originalAttributedString(document),
      edits(std::move(edits)),
      textBlocks(std::move(textBlocks)) {}

void RedlineDocument::toggleEdit(qsizetype index) {
  if (index < 0 || index >= edits.size()) return;
  TextEdit& edit = edits[index];
  undoStack.append({edit.id, edit.isAccepted});
  // Pending → accepted → rejected → pending.
  if (edit.pending()) {
    edit.isAccepted = true;
  } else if (edit.accepted()) {
    edit.isAccepted = false;
  } else {
    edit.isAccepted.reset();
  }
}

void RedlineDocument::undoLastToggle() {
  if (undoStack.isEmpty()) return;
  const EditState last = undoStack.takeLast();
  const auto edit = std::find_if(edits.begin(), edits.end(),
                                 [&last](const TextEdit& e) { return e.id == last.editId; });
  if (edit != edits.end()) edit->isAccepted = last.wasAccepted;
}

Attributes RedlineDocument::formatAttributes(const QString& blockId) const {
  const auto block = std::find_if(textBlocks.cbegin(), textBlocks.cend(),
                                  [&blockId](const TextBlock& b) { return b.id == blockId; });
  return formatOfBlock(block == textBlocks.cend() ? nullptr : &*block,
                       originalAttributedString.length(),
                       [this](qsizetype at) { return originalAttributedString.attributesAt(at); });
}

AttributedText RedlineDocument::finalAttributedText() const {
  return applyAccepted(nullptr);
}

qsizetype RedlineDocument::finalOffset(qsizetype offset) const {
  applyAccepted(&offset);
  return offset;
}

// The accepted edits applied furthest first, so a tracked offset is still the original's when an
// edit in front of it moves it on: past the edit by the change in length, or, inside the changed
// range, to the end of the new text.
AttributedText RedlineDocument::applyAccepted(qsizetype* tracked) const {
  const QList<const TextEdit*> accepted = inApplicationOrder(edits, true);
  if (accepted.isEmpty()) return originalAttributedString;
  const auto follow = [tracked](qsizetype from, qsizetype to, qsizetype inserted) {
    if (!tracked || *tracked < from || (*tracked == from && to > from)) return;
    *tracked = *tracked >= to ? *tracked + inserted - (to - from) : from + inserted;
  };

  Splicer result(originalAttributedString);
  BlockIndex blocks(textBlocks);
  const auto formatOf = [&](const QString& blockId) {
    return formatOfBlock(blocks.find(blockId), result.originalLength(),
                         [&result](qsizetype at) { return result.originalAttributesAt(at); });
  };
  const QString where = u"final text"_s;
  const QString lineBreak = lineBreakOf(originalText);
  for (const TextEdit* edit : accepted) {
    const qsizetype from = edit->range.location;
    const qsizetype to = edit->range.end();
    switch (edit->type) {
      case EditType::remove:
        if (admit(result, *edit, where)) {
          result.replace(from, to, {});
          follow(from, to, 0);
        }
        break;
      case EditType::replace:
        if (edit->replacementText && admit(result, *edit, where)) {
          const QString& replacement = *edit->replacementText;
          result.replace(from, to,
                         edit->formatSameAs
                             ? AttributedText(replacement, formatOf(*edit->formatSameAs))
                             : keepingFormat(originalAttributedString.substring(from, to - from),
                                             replacement, result.attributesAt(from)));
          follow(from, to, edit->replacementText->size());
        }
        break;
      case EditType::insert:
        if (edit->replacementText && admit(result, *edit, where)) {
          // New text continues the format of the character before it.
          const Attributes attributes = edit->formatSameAs ? formatOf(*edit->formatSameAs)
                                        : from < 1         ? Attributes{}
                                                           : result.attributesAt(from - 1);
          const QString spaced = spacedInsertion(result, from, *edit->replacementText, lineBreak);
          result.replace(from, from, AttributedText(spaced, attributes));
          follow(from, from, spaced.size());
        }
        break;
    }
  }
  return result.result();
}

AttributedText RedlineDocument::renderRedline() const {
  Splicer drawn(originalAttributedString, textColorOnly());
  const QString where = u"redline"_s;
  const QString lineBreak = lineBreakOf(originalText);
  for (const TextEdit* edit : inApplicationOrder(edits, false)) {
    const qsizetype from = edit->range.location;
    const qsizetype to = edit->range.end();
    const bool rejected = edit->rejected();
    const QString id = edit->canonicalId();
    const QString replacement = edit->replacementText.value_or(QString());
    switch (edit->type) {
      case EditType::remove:
        if (admit(drawn, *edit, where)) {
          drawn.mark(from, to, rejected ? rejectionSet(id) : removalSet(id));
        }
        break;
      case EditType::insert:
        if (!rejected && admit(drawn, *edit, where)) {
          drawn.replace(from, from,
                        AttributedText(spacedInsertion(drawn, from, replacement, lineBreak),
                                       insertionSet(id)));
        }
        break;
      case EditType::replace:
        if (!admit(drawn, *edit, where)) break;
        if (rejected) {
          drawn.mark(from, to, rejectionSet(id));
        } else if (edit->accepted()) {
          drawn.replace(from, to, AttributedText(replacement, insertionSet(id)));
        } else {
          drawn.mark(from, to, removalSet(id));
          drawn.replace(to, to, AttributedText(u' ' + replacement, insertionSet(id)));
        }
        break;
    }
  }
  return drawn.result();
}

}  // namespace velto
