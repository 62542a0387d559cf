#pragma once

// The figures of the captures and write-backs, by application and case, and their tables.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "CaptureTiming.h"
#include "X11FieldPreparation.h"

namespace velto::bench {

enum class Group { fresh, typed, selection, empty };
inline constexpr std::array kGroups{Group::fresh, Group::typed, Group::selection, Group::empty};

const char* nameOf(Group group);
// The group a case's figures are tallied in.
Group groupOf(const test::FieldPreparation& preparation);

// What one capture gave and left behind.
struct Outcome {
  Group group = Group::fresh;
  double ms = 0;
  bool image = false;  // on the clipboard, else text
  bool viaBus = false;
  bool lost = false;
  bool textWrong = false;
  bool caretWrong = false;
  bool selectionWrong = false;
  bool fieldTextChanged = false;
  bool fieldCaretChanged = false;
  bool fieldSelectionChanged = false;
  bool fieldUnread = false;
  bool clipboardChanged = false;
  std::optional<Breakdown> breakdown;
  std::optional<double> busCheckMs;  // off the bus: the bus's check before the road taken
  // What went wrong, by kind, for the report.
  std::vector<std::pair<QString, QString>> notes;
  void note(const QString& kind, const QString& text) { notes.emplace_back(kind, text); }
  QStringList log;  // the capture's log lines
};

// What one write-back did.
struct WriteBackOutcome {
  double ms = 0;
  bool notDone = false;  // it said so
  bool textWrong = false;
  bool caretWrong = false;
  bool formattingLost = false;
  QString note;
  QStringList log;
  bool faulty() const { return textWrong || caretWrong || formattingLost; }
};

struct Tally {
  std::vector<double> ms;
  int viaBus = 0, lost = 0, textWrong = 0, caretWrong = 0, selectionWrong = 0;
  int fieldText = 0, fieldCaret = 0, fieldSelection = 0, fieldUnread = 0, clipboardChanged = 0;
  std::vector<Breakdown> breakdowns;
  std::vector<double> busChecks;

  void add(const Outcome& outcome);
  bool faulty() const {
    return lost || textWrong || caretWrong || selectionWrong || fieldText || fieldCaret ||
           fieldSelection || clipboardChanged;
  }
};

struct ApplicationTally {
  QString name;
  QString skipped;      // why it was not run
  bool broken = false;  // could not be set up
  int setupFailures = 0;
  Tally all;
  std::map<Group, Tally> groups;
  std::vector<WriteBackOutcome> writeBacks;
  int writeBacksNotDone() const {
    return int(std::ranges::count_if(writeBacks, &WriteBackOutcome::notDone));
  }
  int writeBackFaults() const {
    return int(std::ranges::count_if(writeBacks, &WriteBackOutcome::faulty));
  }
};

// The captures' table by application and case, the write-backs', and the bus road's steps.
void printTables(const std::vector<ApplicationTally>& tallies);

}  // namespace velto::bench
