#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velto::standin {

// The stand-in's deterministic, rule-based editor. It reads the numbered blocks
// ("<<id:N>> line") of a request's context and proposes edits: doubled words, misspellings (in
// Aspell's English dictionary), double spaces, lower-case sentence starts; and a closing sentence
// when the prompt asks to add something.
struct ProposedEdit {
  QString operation;
  QString id;        // the block; empty: none (an insertion at the end)
  QString position;  // empty: none
  QString text;
  QString reason;
};

struct EditorAnswer {
  QStringList thinking;  // deltas, in order
  QStringList message;   // deltas, in order
  QList<ProposedEdit> edits;
};

EditorAnswer answerPrompt(const QString& prompt, const QString& context);

}  // namespace velto::standin
