#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velto {

// The diagnostic sink: plain lines on standard output ("🔵 ChatViewModel: State changed to
// composing"), detail lines beginning with "  - ". Tests divert the lines into a Capture.
// Secrets never reach it: log a URL with redactUrl().
class Log {
 public:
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

    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }
    QStringList systemLines() const;
    // Forgets the lines so far.
    void clear();

   private:
    Capture* previous_ = nullptr;
    QStringList lines_;
    QStringList systemLines_;
    friend class Log;
  };
};

}  // namespace velto
