/*
 * Turns an AttributedText into RTF bytes. The Writer constructor walks every run once to fill
 * three tables: font families, paragraph style names and exchange colours. It does this first so
 * that run() can write the font table, colour table and stylesheet before any text. run() then
 * walks the runs again and cuts each one at its line feeds. Each paragraph opens with \pard and
 * the paragraph words of its first character, and each piece of text becomes its own group of
 * character words. The index helpers add an entry only the first time they see it, so the body's
 * indices match the header's tables.
 */
#include <QColor>
#include <QList>
#include <QStringList>

#include "core/BlockAttributes.h"
#include "core/Rtf.h"

namespace velto::rtf {
namespace {

using namespace Qt::StringLiterals;

// Returns an invalid QColor for a missing or invalid colour, or for the named text colour, so
// colorIndex gives 0 and no colour word is written. The colour is resolved for the light
// appearance.
QColor exchangeColor(const QVariant& value) {
  const Color color = value.value<Color>();
  if (!color.isValid() || color.name() == Color::Named::text) return {};
  QColor resolved = color.resolve(Appearance::light);
  if (resolved.alphaF() < 1.0f) {
    // RTF has no opacity: show the colour as it would look on white paper.
    const float a = resolved.alphaF();
    // Blends over white, channel by channel. Red (1, 0, 0) at alpha 0.5 becomes (1, 0.5, 0.5).
    resolved = QColor::fromRgbF(resolved.redF() * a + (1 - a), resolved.greenF() * a + (1 - a),
                                resolved.blueF() * a + (1 - a));
  }
  return resolved;
}

QByteArray escaped(QStringView text) {
  QByteArray out;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit == u'\t') {
      out += "\\tab ";
    } else if (unit == 0x2028) {
      out += "\\line ";
    } else if (unit == 0x00A0) {
      out += "\\~";
    } else if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else if (unit < 0x20) {
      continue;  // control characters have no place in text
    } else {
      out += "\\u" + QByteArray::number(static_cast<qint16>(unit)) + '?';
    }
  }
  return out;
}

class Writer {
 public:
  // Fills the tables ahead of time with the same keys that characterWords and paragraphWords look
  // up later, so the header written by run() already lists them.
  explicit Writer(const AttributedText& text) : text_(text) {
    for (const auto& run : text.runs()) {
      const Attributes& a = run.attributes;
      if (a.contains(attr::fontFamily)) fontIndex(a.value(attr::fontFamily).toString());
      if (a.contains(attr::paragraphStyle)) styleIndex(a.value(attr::paragraphStyle).toString());
      for (const QString& key : {attr::foreground, attr::background, attr::underlineColor}) {
        if (a.contains(key)) colorIndex(exchangeColor(a.value(key)));
      }
    }
  }

  QByteArray run() {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1";
    if (!fonts_.isEmpty()) {
      out += "{\\fonttbl";
      for (qsizetype i = 0; i < fonts_.size(); ++i) {
        // Font numbers start at 0, matching fontIndex. \fnil leaves the font family unspecified.
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + escaped(fonts_[i]) + ";}";
      }
      out += '}';
    }
    if (!colors_.isEmpty()) {
      // The lone ';' is entry 0, "automatic", which is why colorIndex adds 1.
      out += "{\\colortbl;";
      for (const QColor& color : colors_) {
        out += "\\red" + QByteArray::number(color.red()) + "\\green" +
               QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) +
               ';';
      }
      out += '}';
    }
    if (!styles_.isEmpty()) {
      // By name alone: the application pastes each paragraph in its own style of that name.
      out += "{\\stylesheet";
      for (qsizetype i = 0; i < styles_.size(); ++i) {
        // Style numbers start at 1, matching styleIndex, because \s0 is left to the default style.
        out += "{\\s" + QByteArray::number(i + 1) + ' ' + escaped(styles_[i]) + ";}";
      }
      out += '}';
    }
    out += '\n';
    const QString& plain = text_.text();
    // Carries over from one run to the next, so a run that begins just after a line feed in the
    // run before it still opens a paragraph.
    bool paragraphStarts = true;
    for (const auto& run : text_.runs()) {
      qsizetype at = run.start;
      const qsizetype end = run.start + run.length;
      while (at < end) {
        if (paragraphStarts) {
          // The whole paragraph takes its attributes from its first character.
          out += "\\pard" + paragraphWords(text_.attributesAt(at)) + ' ';
          paragraphStarts = false;
        }
        // The search may find a line feed past this run. The check against end on the next line
        // keeps the piece inside the run. For run "ab\ncd" at 0, the first piece is "ab\n"
        // (pieceEnd 3) and starts a new paragraph, then "cd" runs to 5.
        const qsizetype lineFeed = plain.indexOf(u'\n', at);
        const qsizetype pieceEnd = lineFeed >= 0 && lineFeed < end ? lineFeed + 1 : end;
        out += piece(run.attributes, QStringView(plain).sliced(at, pieceEnd - at));
        paragraphStarts = pieceEnd == lineFeed + 1 && lineFeed >= 0;
        at = pieceEnd;
      }
    }
    out += "}";
    return out;
  }

 private:
  int fontIndex(const QString& family) {
    qsizetype index = fonts_.indexOf(family);
    if (index < 0) {
      fonts_.append(family);
      index = fonts_.size() - 1;
    }
    return static_cast<int>(index);
  }

  // Numbered from 1: a paragraph with no style of its own takes the application's default, \s0.
  int styleIndex(const QString& name) {
    qsizetype index = styles_.indexOf(name);
    if (index < 0) {
      styles_.append(name);
      index = styles_.size() - 1;
    }
    return static_cast<int>(index + 1);
  }

  int colorIndex(const QColor& color) {
    if (!color.isValid()) return 0;
    // Drops alpha so that colours with the same RGB share one table entry.
    const QColor opaque(color.red(), color.green(), color.blue());
    qsizetype index = colors_.indexOf(opaque);
    if (index < 0) {
      colors_.append(opaque);
      index = colors_.size() - 1;
    }
    return static_cast<int>(index + 1);  // entry 0 is "automatic"
  }

  QByteArray paragraphWords(const Attributes& a) {
    QByteArray words;
    if (a.contains(attr::paragraphStyle)) {
      words += "\\s" + QByteArray::number(styleIndex(a.value(attr::paragraphStyle).toString()));
    }
    // Natural alignment writes no word, which leaves the reader's default.
    switch (Alignment(a.value(attr::alignment).toInt())) {
      case Alignment::left:
        words += "\\ql";
        break;
      case Alignment::center:
        words += "\\qc";
        break;
      case Alignment::right:
        words += "\\qr";
        break;
      case Alignment::justified:
        words += "\\qj";
        break;
      case Alignment::natural:
        break;
    }
    if (a.contains(attr::lineSpacing)) {
      // Times 20 turns points into twips: 14 gives \sl280. \slmult0 marks the value as a distance,
      // not a multiple of single spacing.
      words += "\\sl" + QByteArray::number(qRound(a.value(attr::lineSpacing).toDouble() * 20)) +
               "\\slmult0";
    }
    return words;
  }

  QByteArray characterWords(const Attributes& a) {
    QByteArray words;
    if (a.contains(attr::fontFamily)) {
      words += "\\f" + QByteArray::number(fontIndex(a.value(attr::fontFamily).toString()));
    }
    if (a.contains(attr::fontSize)) {
      // \fs counts half-points: 12 gives \fs24, and 10.5 gives \fs21.
      words += "\\fs" + QByteArray::number(qRound(a.value(attr::fontSize).toDouble() * 2));
    }
    // Each switch is said, off too: a word processor gives a run that leaves one out the format
    // of the text it is pasted over (Writer makes the whole paste italic when it replaces a
    // document whose first paragraph ended in italic).
    words += a.value(attr::bold).toBool() ? "\\b" : "\\b0";
    words += a.value(attr::italic).toBool() ? "\\i" : "\\i0";
    if (a.value(attr::underline).toInt() != int(LineStyle::none)) {
      words += "\\ul";
      if (const int color = colorIndex(exchangeColor(a.value(attr::underlineColor)))) {
        words += "\\ulc" + QByteArray::number(color);
      }
    } else {
      words += "\\ulnone";
    }
    words +=
        a.value(attr::strikethrough).toInt() != int(LineStyle::none) ? "\\strike" : "\\strike0";
    if (const int color = colorIndex(exchangeColor(a.value(attr::foreground)))) {
      words += "\\cf" + QByteArray::number(color);
    }
    if (const int color = colorIndex(exchangeColor(a.value(attr::background)))) {
      // The same index goes to both \cb and \highlight, since readers differ in which of the two
      // they honour.
      words += "\\cb" + QByteArray::number(color) + "\\highlight" + QByteArray::number(color);
    }
    return words;
  }

  QByteArray piece(const Attributes& attributes, QStringView text) {
    // A trailing line feed is not written as text. It becomes \par inside the same group, so the
    // paragraph ends with this run's format.
    const bool endsParagraph = text.endsWith(u'\n');
    const QStringView body = endsParagraph ? text.chopped(1) : text;
    const QByteArray words = characterWords(attributes);
    // The space ends the last control word, so text starting with a letter is not read as part of
    // it.
    QByteArray group = '{' + words + (words.isEmpty() ? "" : " ") + escaped(body);
    if (endsParagraph) group += "\\par";
    group += '}';
    if (attributes.contains(attr::link)) {
      const QString target = attributes.value(attr::link).toString();
      QString quoted = target;
      // Turns quotation marks into %22 so they cannot close the quoted HYPERLINK argument early.
      quoted.replace(u'"', u"%22"_s);
      // The formatted group becomes the field's visible result.
      return "{\\field{\\*\\fldinst{HYPERLINK \"" + escaped(quoted) + "\"}}{\\fldrslt" + group +
             "}}";
    }
    return group;
  }

  const AttributedText& text_;
  QStringList fonts_;
  QStringList styles_;
  QList<QColor> colors_;
};

}  // namespace

QByteArray write(const AttributedText& text) {
  return Writer(text).run();
}

}  // namespace velto::rtf
