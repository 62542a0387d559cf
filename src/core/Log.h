#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velto {

// The diagnostic sink: plain lines on standard output ("🔵 ChatViewModel: State changed to
// composing"), detail lines beginning with "  - ". Each line is data: its level beside its text,
// both written in its folder's LogLines.h, so that one event has one line wherever it is logged
// or tested. Tests divert the lines into a Capture. Secrets never reach it: log a URL with
// redactUrl().
class Log {
 public:
  enum class Level { debug, info, warning, error };

  // A line as its folder's LogLines.h gives it: the text a person reads (its emoji and the class
  // that writes it first), and how much it matters.
  struct Line {
    Level level = Level::info;
    QString text;
    bool operator==(const Line&) const = default;
  };

  static void write(const Line& line);
  static void write(const QString& line);
  static void detail(const QString& text) { write(QStringLiteral("  - ") + text); }

  // A line for the system log (journald), not standard output: records kept for later review.
  static void writeSystem(const QString& line);

  // Scheme, host and port only: paths, queries and fragments may carry tokens.
  static QString redactUrl(const QUrl& url);

  // While alive, lines go to this buffer instead of standard output.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The texts written, in order; entries() with their levels.
    QStringList lines() const;
    QList<Line> entries() const;
    bool contains(const QString& line) const { return lines().contains(line); }
    bool contains(const Line& line) const { return entries().contains(line); }
    QStringList systemLines() const;
    // Forgets the lines so far.
    void clear();

   private:
    Capture* previous_ = nullptr;
    QList<Line> lines_;
    QStringList systemLines_;
    friend class Log;
  };
};

}  // namespace velto
