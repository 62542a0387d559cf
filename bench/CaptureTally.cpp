/*
 * Turns each capture's Outcome into counts and time samples per application and case group, then
 * prints them as fixed-width tables. groupOf puts each case in exactly one group, and Tally::add
 * sums an outcome's flags into its tally. printTables prints, in order: the capture table by group
 * and overall, a line of unread fields and setup failures, the write-back table, the bus steps,
 * and the off-bus checks. Every median, p95 and max comes from the nearest-rank percentile over a
 * sorted copy of the samples.
 */
#include "CaptureTally.h"

#include <cmath>
#include <cstdio>

namespace velto::bench {

const char* nameOf(Group group) {
  switch (group) {
    case Group::fresh:
      return "fresh";
    case Group::typed:
      return "typed";
    case Group::selection:
      return "selection";
    case Group::empty:
      return "empty";
  }
  // Reached only for a value outside the four enumerators, which then prints with an empty name.
  return "";
}

Group groupOf(const test::FieldPreparation& preparation) {
  // The order of checks decides overlaps: an empty case counts as empty even with a selection, and
  // a selection counts as selection even with typed text.
  if (preparation.empty) return Group::empty;
  if (preparation.selectedLeft > 0) return Group::selection;
  return preparation.typed.isEmpty() ? Group::fresh : Group::typed;
}

void Tally::add(const Outcome& outcome) {
  // Each true flag adds one to its count, since a bool converts to 0 or 1.
  ms.push_back(outcome.ms);
  viaBus += outcome.viaBus;
  lost += outcome.lost;
  textWrong += outcome.textWrong;
  caretWrong += outcome.caretWrong;
  selectionWrong += outcome.selectionWrong;
  fieldText += outcome.fieldTextChanged;
  fieldCaret += outcome.fieldCaretChanged;
  fieldSelection += outcome.fieldSelectionChanged;
  fieldUnread += outcome.fieldUnread;
  clipboardChanged += outcome.clipboardChanged;
  if (outcome.breakdown) breakdowns.push_back(*outcome.breakdown);
  if (outcome.busCheckMs) busChecks.push_back(*outcome.busCheckMs);
}

namespace {

// Nearest rank.
double percentile(std::vector<double> values, double fraction) {
  // An application or column with no samples prints 0 instead of indexing an empty vector.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For example, 5 values at fraction 0.5 give ceil(2.5) = 3, the third smallest. The clamp makes
  // fraction 0 give the minimum and 1.0 give the maximum.
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void printRow(const QString& name, const char* group, const Tally& t) {
  // N is the number of time samples. fieldUnread has no column here and is printed on its own line
  // after the table.
  std::printf("%-12s %-9s %4zu %7.1f %7.1f %7.1f %4d %5d %5d %6d %5d %6d %6d %6d %6d\n",
              qPrintable(name), group, t.ms.size(), percentile(t.ms, 0.5), percentile(t.ms, 0.95),
              percentile(t.ms, 1.0), t.viaBus, t.lost, t.textWrong, t.caretWrong, t.selectionWrong,
              t.fieldText, t.fieldCaret, t.fieldSelection, t.clipboardChanged);
}

}  // namespace

void printTables(const std::vector<ApplicationTally>& tallies) {
  // The two header lines stack, so each column reads as its upper word over its lower one, such as
  // "wrong" over "caret".
  std::printf(
      "\n%-12s %-9s %4s %7s %7s %7s %4s %5s %5s %6s %5s %6s %6s %6s %6s\n"
      "%-12s %-9s %4s %7s %7s %7s %4s %5s %5s %6s %5s %6s %6s %6s %6s\n",
      "", "", "", "median", "p95", "max", "via", "", "wrong", "wrong", "wrong", "field", "field",
      "field", "clip-", "application", "case", "N", "ms", "ms", "ms", "bus", "lost", "text",
      "caret", "sel.", "text", "caret", "sel.", "board");
  for (const ApplicationTally& a : tallies) {
    if (!a.skipped.isEmpty()) {
      std::printf("%-12s skipped: %s\n", qPrintable(a.name), qPrintable(a.skipped));
      continue;
    }
    // Walking kGroups keeps the rows in one fixed order and skips groups with no cases.
    for (const Group group : kGroups) {
      if (a.groups.contains(group)) printRow(a.name, nameOf(group), a.groups.at(group));
    }
    printRow(a.name, "all", a.all);
  }
  for (const ApplicationTally& a : tallies) {
    // Skipped applications already printed their reason, so they get no unread or setup line.
    if (a.skipped.isEmpty() && (a.all.fieldUnread > 0 || a.setupFailures > 0)) {
      std::printf("%-12s field unread %d; setup failures %d\n", qPrintable(a.name),
                  a.all.fieldUnread, a.setupFailures);
    }
  }

  std::printf("\n%-12s %4s %7s %7s %8s %6s %6s %10s\n", "write-back", "N", "median", "max",
              "not done", "wrong", "wrong", "formatting");
  std::printf("%-12s %4s %7s %7s %8s %6s %6s %10s\n", "application", "", "ms", "ms", "(said so)",
              "text", "caret", "lost");
  for (const ApplicationTally& a : tallies) {
    // Applications with no write-backs get no row.
    if (a.writeBacks.empty()) continue;
    std::vector<double> ms;
    int text = 0, caret = 0, formatting = 0;
    for (const WriteBackOutcome& w : a.writeBacks) {
      ms.push_back(w.ms);
      text += w.textWrong;
      caret += w.caretWrong;
      formatting += w.formattingLost;
    }
    std::printf("%-12s %4zu %7.1f %7.1f %8d %6d %6d %10d\n", qPrintable(a.name), ms.size(),
                percentile(ms, 0.5), percentile(ms, 1.0), a.writeBacksNotDone(), text, caret,
                formatting);
  }

  std::printf("\nCaptures through the accessibility bus, by step (median ms; p95 in brackets):\n");
  std::printf("%-12s %4s", "application", "N");
  for (const char* column : Breakdown::kColumns)
    std::printf(" %16s", column);
  std::printf("\n");
  for (const ApplicationTally& a : tallies) {
    const auto& breakdowns = a.all.breakdowns;
    if (breakdowns.empty()) continue;
    std::printf("%-12s %4zu", qPrintable(a.name), breakdowns.size());
    // Each step's median and p95 are taken on their own across captures, so a row's columns need
    // not come from one capture or add up to its total.
    for (size_t column = 0; column < Breakdown::kColumns.size(); ++column) {
      std::vector<double> values;
      for (const Breakdown& breakdown : breakdowns)
        values.push_back(breakdown.ms[column]);
      std::printf(" %7.1f (%6.1f)", percentile(values, 0.5), percentile(values, 0.95));
    }
    std::printf("\n");
  }

  std::printf("\nCaptures off the bus, its check for the field before the road (ms):\n");
  std::printf("%-12s %4s %7s %7s %7s\n", "application", "N", "median", "p95", "max");
  for (const ApplicationTally& a : tallies) {
    const auto& checks = a.all.busChecks;
    // Only captures that recorded a bus check time appear here; an application with none gets no
    // row.
    if (checks.empty()) continue;
    std::printf("%-12s %4zu %7.1f %7.1f %7.1f\n", qPrintable(a.name), checks.size(),
                percentile(checks, 0.5), percentile(checks, 0.95), percentile(checks, 1.0));
  }
}

}  // namespace velto::bench
