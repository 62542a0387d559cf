/*
 * Implements AttributedText as a copy-on-write value. Data holds the string and a list of runs
 * that tile it, and every edit goes through the non-const d_, which detaches a shared copy first.
 * Range edits split runs at both ends with splitAt, change the text and the runs between, then
 * renumber starts and coalesce equal neighbours so the list invariants hold again. append and
 * Builder grow only at the end and merge with the last run directly, so they skip the full pass.
 * Ranges are clamped to the text, so out-of-range arguments shrink rather than fail.
 */
#include "core/AttributedText.h"

#include <algorithm>
#include <utility>

namespace velto {

struct AttributedText::Data : QSharedData {
  QString text;
  QList<Run> runs;  // cover the text without gaps; no empty runs; neighbours differ

  // Makes a run start at the position and returns that run's index (runs.size() at the end).
  qsizetype splitAt(qsizetype position) {
    // The last run that starts at or before the position.
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), position,
                         [](qsizetype at, const Run& run) { return at < run.start; });
    // Only an empty run list gets here, because the first run always starts at 0.
    if (after == runs.begin()) return 0;
    const qsizetype i = (after - runs.begin()) - 1;
    Run& run = runs[i];
    if (run.start == position) return i;
    // A position at or past the run's end, such as 5 with a single run {0,5}, gives the index
    // after it; with no following run that is runs.size().
    if (position >= run.start + run.length) return i + 1;
    // For example, splitting run {2,6} at 5 leaves {2,3} and adds the tail {5,3} with the same
    // attributes. The equal neighbours this leaves are merged by the caller's coalesce.
    Run tail{position, run.start + run.length - position, run.attributes};
    run.length = position - run.start;
    runs.insert(i + 1, tail);
    return i + 1;
  }

  // Assumes starts are already right: a merged run keeps its first part's start and only grows in
  // length.
  void coalesce() {
    QList<Run> merged;
    merged.reserve(runs.size());
    for (const Run& run : runs) {
      if (run.length == 0) continue;
      if (!merged.isEmpty() && merged.last().attributes == run.attributes) {
        merged.last().length += run.length;
      } else {
        merged.append(run);
      }
    }
    runs = std::move(merged);
  }

  // Inserting or removing text shifts every later run, so starts are rebuilt from the lengths in
  // order.
  void renumber() {
    qsizetype start = 0;
    for (Run& run : runs) {
      run.start = start;
      start += run.length;
    }
  }
};

namespace {

// The part of [start, start + length) that lies within a text of this size.
std::pair<qsizetype, qsizetype> clamped(qsizetype start, qsizetype length, qsizetype size) {
  start = std::clamp<qsizetype>(start, 0, size);
  // For example, start 8 and length 10 in a text of 10 become {8, 2}, and a negative length
  // becomes 0.
  length = std::clamp<qsizetype>(length, 0, size - start);
  return {start, length};
}

}  // namespace

AttributedText::AttributedText() : d_(new Data) {}

AttributedText::AttributedText(const QString& text, const Attributes& attributes) : d_(new Data) {
  d_->text = text;
  if (!text.isEmpty()) d_->runs.append({0, text.size(), attributes});
}

AttributedText::AttributedText(const AttributedText& other) = default;
AttributedText::AttributedText(AttributedText&& other) noexcept = default;
AttributedText& AttributedText::operator=(const AttributedText& other) = default;
AttributedText& AttributedText::operator=(AttributedText&& other) noexcept = default;
AttributedText::~AttributedText() = default;

const QString& AttributedText::text() const {
  return d_->text;
}

QList<AttributedText::Run> AttributedText::runs() const {
  return d_->runs;
}

// A linear scan, so the cost grows with the number of runs.
Attributes AttributedText::attributesAt(qsizetype index) const {
  for (const Run& run : d_->runs) {
    if (index >= run.start && index < run.start + run.length) return run.attributes;
  }
  return {};
}

AttributedText AttributedText::substring(qsizetype start, qsizetype length) const {
  std::tie(start, length) = clamped(start, length, this->length());
  AttributedText result;
  result.d_->text = d_->text.mid(start, length);
  for (const Run& run : d_->runs) {
    const qsizetype from = std::max(run.start, start);
    const qsizetype to = std::min(run.start + run.length, start + length);
    // Each run is clipped to the range and shifted to start at 0. For example, run {3,4} in
    // substring(5,10) becomes {0,2}.
    if (from < to) result.d_->runs.append({from - start, to - from, run.attributes});
  }
  return result;
}

void AttributedText::insert(qsizetype position, const AttributedText& inserted) {
  if (inserted.isEmpty()) return;
  position = std::clamp<qsizetype>(position, 0, length());
  Data& data = *d_;
  // The split uses offsets from before the text grows, so the index is the slot where the new runs
  // go.
  const qsizetype index = data.splitAt(position);
  data.text.insert(position, inserted.text());
  const QList<Run> added = inserted.d_->runs;
  // Empty placeholder runs are opened, then overwritten. The copied runs keep starts relative to
  // the inserted piece until renumber.
  data.runs.insert(index, added.size(), Run{});
  std::copy(added.begin(), added.end(), data.runs.begin() + index);
  data.renumber();
  // Merges equal neighbours at both seams of the insertion.
  data.coalesce();
}

void AttributedText::append(const AttributedText& appended) {
  if (appended.isEmpty()) return;
  Data& data = *d_;
  const qsizetype offset = data.text.size();
  data.text.append(appended.d_->text);
  // Both are coalesced, so only the first appended run can join the last one.
  const QList<Run> added = appended.d_->runs;  // shared, and safe when appending the text to itself
  auto run = added.cbegin();
  // For example, "ab" bold appended to "cd" bold gives a single run {0,4}.
  if (!data.runs.isEmpty() && data.runs.last().attributes == run->attributes) {
    data.runs.last().length += run->length;
    ++run;
  }
  for (; run != added.cend(); ++run)
    data.runs.append({run->start + offset, run->length, run->attributes});
}

void AttributedText::remove(qsizetype start, qsizetype length) {
  std::tie(start, length) = clamped(start, length, this->length());
  if (length == 0) return;
  Data& data = *d_;
  const qsizetype first = data.splitAt(start);
  // Taken after the first split, which may have added a run, so runs [first, last) cover exactly
  // the removed range.
  const qsizetype last = data.splitAt(start + length);
  data.runs.remove(first, last - first);
  data.text.remove(start, length);
  data.renumber();
  data.coalesce();
}

void AttributedText::replace(qsizetype start, qsizetype length, const AttributedText& replacement) {
  std::tie(start, length) = clamped(start, length, this->length());
  // Clamping here means remove and insert use the same start.
  remove(start, length);
  insert(start, replacement);
}

template <class Change>
void AttributedText::changeAttributes(qsizetype start, qsizetype length, Change change) {
  std::tie(start, length) = clamped(start, length, this->length());
  if (length == 0) return;
  Data& data = *d_;
  const qsizetype first = data.splitAt(start);
  const qsizetype last = data.splitAt(start + length);
  for (qsizetype i = first; i < last; ++i)
    change(data.runs[i].attributes);
  // Lengths are unchanged, so starts stay valid and no renumber is needed.
  data.coalesce();
}

void AttributedText::setAttributes(qsizetype start, qsizetype length,
                                   const Attributes& attributes) {
  changeAttributes(start, length, [&](Attributes& current) { current = attributes; });
}

void AttributedText::addAttribute(const QString& key, const QVariant& value, qsizetype start,
                                  qsizetype length) {
  // QMap::insert overwrites a key that is already present.
  changeAttributes(start, length, [&](Attributes& current) { current.insert(key, value); });
}

void AttributedText::addAttributes(const Attributes& attributes, qsizetype start,
                                   qsizetype length) {
  changeAttributes(start, length, [&](Attributes& current) { current.insert(attributes); });
}

void AttributedText::removeAttribute(const QString& key, qsizetype start, qsizetype length) {
  changeAttributes(start, length, [&](Attributes& current) { current.remove(key); });
}

void AttributedText::Builder::reserve(qsizetype characters, qsizetype runs) {
  text_.reserve(characters);
  runs_.reserve(runs);
}

void AttributedText::Builder::appendRun(qsizetype length, const Attributes& attributes) {
  if (length == 0) return;
  if (!runs_.isEmpty() && runs_.last().attributes == attributes) {
    runs_.last().length += length;
  } else {
    // Called after text_ has grown, so the new run starts at the new size minus its length.
    runs_.append({text_.size() - length, length, attributes});
  }
}

void AttributedText::Builder::append(QStringView text, const Attributes& attributes) {
  text_.append(text);
  appendRun(text.size(), attributes);
}

void AttributedText::Builder::append(const AttributedText& piece) {
  for (const Run& run : piece.d_->runs) {
    // Each run of the piece goes through appendRun, so the piece's first run can merge with the
    // builder's last.
    text_.append(QStringView(piece.d_->text).sliced(run.start, run.length));
    appendRun(run.length, run.attributes);
  }
}

AttributedText AttributedText::Builder::take() {
  AttributedText result;
  // exchange leaves the builder empty and ready for another text.
  result.d_->text = std::exchange(text_, {});
  result.d_->runs = std::exchange(runs_, {});
  return result;
}

bool AttributedText::operator==(const AttributedText& other) const {
  // Texts sharing one Data are equal without comparing. Otherwise comparing the run lists works
  // because both texts keep their runs coalesced, so equal content always has equal runs.
  return d_ == other.d_ || (d_->text == other.d_->text && d_->runs == other.d_->runs);
}

}  // namespace velto
