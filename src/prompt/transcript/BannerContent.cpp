/*
 * Derives the status banner's texts and actions from a BannerInputs value, as free functions that
 * keep no state between calls. The chat state picks the case: composing and thinking show the
 * generating line and a loading pill; idle shows the source application, word count and capture
 * time, or a capture failure; reviewing and reviewed show the review summary with Apply or Open.
 * bannerNotice builds the second line on its own, from the note and capture flags.
 */
#include "prompt/transcript/BannerContent.h"

#include <QCoreApplication>
#include <QLocale>

#include "capture/CaptureError.h"

namespace velto {

namespace {

// These are free functions with no class tr, so every string goes through the "BannerView"
// translation context explicitly.
QString tr(const char* text) {
  return QCoreApplication::translate("BannerView", text);
}

// Once any edit is decided all three counts show: 2 accepted, 0 rejected, 1 pending gives "2
// accepted · 0 rejected · 1 remaining". Before that only the total shows, singular for 1 and
// plural otherwise, 0 included.
QString reviewSummary(const EditCounts& counts) {
  if (counts.accepted > 0 || counts.rejected > 0) {
    return tr("%1 accepted · %2 rejected · %3 remaining")
        .arg(counts.accepted)
        .arg(counts.rejected)
        .arg(counts.pending);
  }
  const qsizetype suggestions = counts.total();
  return (suggestions == 1 ? tr("%1 suggestion to review") : tr("%1 suggestions to review"))
      .arg(suggestions);
}

}  // namespace

bool BannerAction::primary() const {
  return kind == Kind::apply || kind == Kind::open;
}

QString bannerStatusText(const BannerInputs& inputs) {
  switch (inputs.state) {
    case ChatState::composing:
    case ChatState::thinking:
      return tr("Generating suggestions");
    case ChatState::idle: {
      // A capture failure replaces the word count and time, since no document of the field is
      // held.
      if (inputs.captureFailure) {
        return inputs.sourceApp.isEmpty() ? tr("Text not read")
                                          : tr("%1 · Text not read").arg(inputs.sourceApp);
      }
      if (inputs.sourceApp.isEmpty()) return tr("Velto is ready to help");
      // The default locale groups the word count: 1234 reads "1,234" in an English locale, while
      // the time is always formatted as h:mm AP.
      const QLocale locale;
      // All three at once, so a "%1" in the application's name stays as it is.
      return tr("%1 · %2 words · %3")
          .arg(inputs.sourceApp, locale.toString(qlonglong(inputs.wordCount)),
               locale.toString(inputs.captureTime.time(), QStringLiteral("h:mm AP")));
    }
    case ChatState::reviewing:
    case ChatState::reviewed:
      // With no redline open the counts are all zero, so the line starts "0 suggestions to
      // review".
      return reviewSummary(inputs.review.value_or(EditCounts{})) + QStringLiteral(" · ") +
             (inputs.documentExpanded ? tr("Apply accepted changes") : tr("Review changes"));
  }
  // Reached only for a value outside the enum's listed states.
  return {};
}

QString bannerNotice(const BannerInputs& inputs) {
  // The note takes precedence over everything, then the capture failure; only after both are
  // absent do the capture flags join, for example marker and formatting giving two notices
  // separated by " · ".
  if (!inputs.note.isEmpty()) return inputs.note;
  if (inputs.captureFailure) return *inputs.captureFailure;
  QStringList notices;
  if (inputs.markerMayBeLeft) notices << CaptureError::markerMayBeLeftText();
  if (inputs.caretNotPutBack) notices << CaptureError::caretNotPutBackText();
  if (inputs.formattingNotRead) notices << tr("Formatting not read · Apply leaves it out");
  return notices.join(QStringLiteral(" · "));
}

QList<BannerAction> bannerActions(const BannerInputs& inputs) {
  using Kind = BannerAction::Kind;
  switch (inputs.state) {
    case ChatState::idle: {
      QList<BannerAction> actions;
      // Previous appears only while there is something to undo; Refresh is always offered when
      // idle.
      if (inputs.canUndo) {
        actions.append({Kind::previous,
                        QStringLiteral("arrow.left"),
                        tr("Previous"),
                        {QStringLiteral("ctrl"), QStringLiteral("shift"), QStringLiteral("P")}});
      }
      actions.append({Kind::refresh,
                      QStringLiteral("arrow.clockwise"),
                      tr("Refresh"),
                      {QStringLiteral("ctrl"), QStringLiteral("R")}});
      return actions;
    }
    case ChatState::composing:
    case ChatState::thinking:
      return {{Kind::loading, {}, tr("Loading"), {}}};
    case ChatState::reviewing:
    case ChatState::reviewed:
      // Expanded, the single action is Apply, disabled until canApply; collapsed it is Open, with
      // the document symbol while reviewing and the chevron once reviewed.
      if (inputs.documentExpanded) {
        return {{Kind::apply,
                 QStringLiteral("arrow.down.document"),
                 tr("Apply"),
                 {QStringLiteral("ctrl"), QStringLiteral("return")},
                 inputs.canApply}};
      }
      return {{Kind::open,
               inputs.state == ChatState::reviewing ? QStringLiteral("arrow.down.document")
                                                    : QStringLiteral("chevron.up"),
               tr("Open"),
               {QStringLiteral("ctrl"), QStringLiteral("O")}}};
  }
  return {};
}

}  // namespace velto
