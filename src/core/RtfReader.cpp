/*
 * Reads RTF bytes into AttributedText in one pass. Each '{' copies the parent's GroupState onto a
 * stack and each '}' pops it, so formatting ends with its group. Control words change the top
 * state or switch its destination, which decides where later text bytes go: the font, colour or
 * style table, a field instruction, nowhere, or the text. Bytes beyond ASCII wait in pendingBytes_
 * and are decoded in the current font's code page before anything can change that font. Text
 * gathers into segments that share one Attributes set, and a paragraph's alignment and style are
 * laid over its range when it ends.
 */
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/BlockAttributes.h"
#include "core/Rtf.h"

namespace velto::rtf {
namespace {

using namespace Qt::StringLiterals;

// Input beyond these limits fails with a ReadError: more than 256 open groups, a control word
// longer than 32 letters, or a parameter longer than 10 digits.
constexpr int kMaxDepth = 256;
constexpr int kMaxWordLength = 32;
constexpr int kMaxParameterDigits = 10;

enum class Destination { text, skip, fontTable, colorTable, styleSheet, fieldInstruction };

struct CharacterState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int font = -1;
  int halfPoints = 0;
  int foreground = 0;  // colour table index; 0 is "automatic"
  int background = 0;
  int underlineColor = 0;
};

struct GroupState {
  CharacterState characters;
  Alignment alignment = Alignment::natural;
  double lineSpacing = 0;
  int style = 0;  // the paragraph's \sN, 0 where none is said
  Destination destination = Destination::text;
  int unicodeSkip = 1;  // \ucN: fallback characters after each \uN
  int field = -1;       // the \field this group belongs to
  // The target of the field whose \fldrslt this group is in, read from that field's instruction.
  std::optional<QString> link;
};

struct Font {
  QString name;
  int charset = 0;
};

// The Windows code page of an RTF font character set (0 and 1 mean the document's own).
int codePageOfCharset(int charset) {
  switch (charset) {
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      // Unlisted charsets also give 0, so codePageFor falls back to the document's code page.
      return 0;
  }
}

QString decoderName(int codePage) {
  switch (codePage) {
    case 10000:
      return u"macintosh"_s;
    case 932:
      return u"Shift_JIS"_s;
    case 936:
      return u"GBK"_s;
    case 949:
      return u"windows-949"_s;
    case 950:
      return u"Big5"_s;
    case 65001:
      return u"UTF-8"_s;
    // Other code pages are named windows-N, so 1250 gives windows-1250.
    default:
      return u"windows-%1"_s.arg(codePage);
  }
}

// The target of a HYPERLINK field instruction.
std::optional<QString> hyperlinkTarget(const QString& instruction) {
  // The quoted target comes after any one-letter switches: HYPERLINK \l "intro" gives intro.
  static const QRegularExpression hyperlink(uR"re(^\s*HYPERLINK\s+(?:\\[a-z]\s+)*"([^"]*)")re"_s);
  const auto match = hyperlink.match(instruction);
  if (match.hasMatch()) return match.captured(1);
  // Otherwise the first unquoted word after HYPERLINK is the target; any other instruction gives
  // no link.
  static const QRegularExpression bare(uR"(^\s*HYPERLINK\s+(\S+))"_s);
  const auto plain = bare.match(instruction);
  if (plain.hasMatch()) return plain.captured(1);
  return std::nullopt;
}

// controlWord sends a group opened by one of these words to Destination::skip, the same as any
// word after \*.
const std::set<QByteArray>& skippedDestinations() {
  static const std::set<QByteArray> names{"annotation",   "atnauthor",
                                          "atndate",      "atnid",
                                          "atnparent",    "atnref",
                                          "atntime",      "atrfend",
                                          "atrfstart",    "author",
                                          "background",   "bkmkend",
                                          "bkmkstart",    "buptim",
                                          "category",     "colorschememapping",
                                          "comment",      "company",
                                          "creatim",      "datastore",
                                          "do",           "doccomm",
                                          "docvar",       "falt",
                                          "filetbl",      "footer",
                                          "footerf",      "footerl",
                                          "footerr",      "footnote",
                                          "ftncn",        "ftnsep",
                                          "ftnsepc",      "generator",
                                          "header",       "headerf",
                                          "headerl",      "headerr",
                                          "info",         "keywords",
                                          "latentstyles", "listoverridetable",
                                          "listpicture",  "listtable",
                                          "manager",      "mmathPr",
                                          "nonshppict",   "object",
                                          "operator",     "panose",
                                          "pgdsctbl",     "pict",
                                          "pn",           "printim",
                                          "private",      "revtbl",
                                          "revtim",       "rsidtbl",
                                          "rxe",          "shp",
                                          "shpinst",      "shppict",
                                          "subject",      "tc",
                                          "template",     "themedata",
                                          "title",        "txe",
                                          "userprops",    "xe",
                                          "xmlnstbl",     "aftncn",
                                          "aftnsep",      "aftnsepc",
                                          "fldtype",      "wgrffmtfilter",
                                          "pnseclvl",     "listtext_skip"};
  return names;
}

// \line gives a line separator; \sect, \page and \column give a plain newline without ending the
// paragraph.
const QHash<QByteArray, char16_t>& symbolWords() {
  static const QHash<QByteArray, char16_t> symbols{
      {"tab", u'\t'},        {"line", 0x2028},    {"emdash", 0x2014},  {"endash", 0x2013},
      {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
      {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
      {"zwj", 0x200D},       {"zwnj", 0x200C},    {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
      {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},   {"sect", u'\n'},     {"page", u'\n'},
      {"column", u'\n'},
  };
  return symbols;
}

class Reader {
 public:
  explicit Reader(QByteArrayView input) : input_(input) {}

  Result<AttributedText> run() {
    if (!input_.startsWith("{\\rtf")) return fail(ReadError{u"it does not start with {\\rtf"_s});
    // CR and LF outside a control sequence are ignored, and a NUL byte after the last group ends
    // the read.
    while (at_ < input_.size()) {
      const char c = input_[at_];
      if (c == '{') {
        ++at_;
        if (auto failed = openGroup()) return fail(*failed);
      } else if (c == '}') {
        ++at_;
        closeGroup();
        if (groups_.empty()) break;  // the document's last group: anything after it is not RTF
      } else if (c == '\\') {
        if (auto failed = controlSequence()) return fail(*failed);
      } else if (c == '\r' || c == '\n') {
        ++at_;
      } else if (c == 0 && groups_.empty()) {
        break;
      } else {
        ++at_;
        textByte(static_cast<unsigned char>(c));
      }
    }
    // Once all groups are closed, the last paragraph and segment are closed too, so text without a
    // final \par is still kept and aligned.
    if (!groups_.empty()) return fail(ReadError{u"it ends before its groups are closed"_s});
    flushBytes();
    endParagraph();
    flushSegment();
    return result_;
  }

 private:
  GroupState& state() { return groups_.back(); }

  // Pending bytes are decoded before the new group can change the font. Resetting starred_ keeps a
  // \* that comes before the brace out of the group.
  std::optional<ReadError> openGroup() {
    flushBytes();
    if (groups_.size() >= kMaxDepth) return ReadError{u"it is nested too deeply"_s};
    skip_ = 0;
    attributesChanged_ = true;
    groups_.push_back(groups_.empty() ? GroupState{} : groups_.back());
    starred_ = false;
    return std::nullopt;
  }

  void closeGroup() {
    flushBytes();
    skip_ = 0;
    attributesChanged_ = true;
    if (groups_.empty()) return;
    // A font entry without its closing ';', as in {\f1 Name}, is finished when its group closes.
    if (state().destination == Destination::fontTable && !fontName_.isEmpty()) {
      finishFontEntry();
    }
    groups_.pop_back();
  }

  // After the backslash, a byte that is not a letter makes a control symbol; otherwise a control
  // word of letters follows, with an optional signed decimal parameter and one delimiting space
  // that is consumed.
  std::optional<ReadError> controlSequence() {
    ++at_;  // the backslash
    if (at_ >= input_.size()) return std::nullopt;
    const char first = input_[at_];
    if (!std::isalpha(static_cast<unsigned char>(first))) {
      ++at_;
      controlSymbol(first);
      return std::nullopt;
    }
    const qsizetype wordStart = at_;
    while (at_ < input_.size() && std::isalpha(static_cast<unsigned char>(input_[at_])))
      ++at_;
    if (at_ - wordStart > kMaxWordLength) return ReadError{u"a control word is too long"_s};
    const QByteArray word = input_.sliced(wordStart, at_ - wordStart).toByteArray();
    std::optional<int> parameter;
    bool negative = false;
    if (at_ < input_.size() && input_[at_] == '-') {
      negative = true;
      ++at_;
    }
    const qsizetype digitsStart = at_;
    while (at_ < input_.size() && std::isdigit(static_cast<unsigned char>(input_[at_])))
      ++at_;
    if (at_ - digitsStart > kMaxParameterDigits) return ReadError{u"a number is too long"_s};
    if (at_ > digitsStart) {
      const qint64 value = input_.sliced(digitsStart, at_ - digitsStart).toLongLong();
      // Ten digits can exceed int, so the value is clamped: \fs9999999999 gives 2147483647.
      parameter =
          static_cast<int>(std::clamp<qint64>(negative ? -value : value, INT32_MIN, INT32_MAX));
    }
    if (at_ < input_.size() && input_[at_] == ' ') ++at_;
    if (skip_ > 0) {
      --skip_;
      return std::nullopt;
    }
    controlWord(word, parameter);
    return std::nullopt;
  }

  void controlSymbol(char symbol) {
    // \'hh gives one byte in hex. With fewer than two bytes left, reading stops at the end of the
    // input, and a pair that is not hex is consumed and dropped.
    if (symbol == '\'') {
      if (at_ + 2 > input_.size()) {
        at_ = input_.size();
        return;
      }
      bool ok = false;
      const int value = input_.sliced(at_, 2).toByteArray().toInt(&ok, 16);
      at_ += 2;
      if (skip_ > 0) {
        --skip_;
        return;
      }
      // escaped marks the byte as a code-page byte even below 0x80, so it is decoded rather than
      // taken as ASCII, and in the style sheet it does not end an entry.
      if (ok) textByte(static_cast<unsigned char>(value), true);
      return;
    }
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (symbol) {
      case '*':
        // Marks the next control word: unless controlWord handles that word as a destination
        // first, its group is skipped.
        starred_ = true;
        break;
      case '\\':
      case '{':
      case '}':
        textByte(static_cast<unsigned char>(symbol));
        break;
      case '~':
        emitText(QString(QChar(0x00A0)));
        break;
      case '-':
        emitText(QString(QChar(0x00AD)));
        break;
      case '_':
        emitText(QString(QChar(0x2011)));
        break;
      case '\n':
      case '\r':
        // A backslash before a line break ends the paragraph, the same as \par.
        controlWord("par", std::nullopt);
        break;
      default:
        break;
    }
  }

  // Applies one control word to the top group or to the reader's tables. Without a parameter the
  // value is 1, so \b turns bold on and \b0 turns it off.
  void controlWord(const QByteArray& word, std::optional<int> parameter) {
    attributesChanged_ = true;
    GroupState& s = state();
    const int value = parameter.value_or(1);
    const bool on = value != 0;
    const bool starred = std::exchange(starred_, false);

    // Destinations first: they decide what the rest of the group is.
    if (word == "fonttbl") return setDestination(Destination::fontTable);
    if (word == "colortbl") {
      colors_.clear();
      pendingColor_ = {};
      return setDestination(Destination::colorTable);
    }
    if (word == "stylesheet") return setDestination(Destination::styleSheet);
    // Nested groups inherit this slot's index, so \fldinst text lands in the slot and \fldrslt can
    // turn it into the link of the result text.
    if (word == "field") {
      fields_.append(QString());
      s.field = static_cast<int>(fields_.size() - 1);
      return;
    }
    if (word == "fldinst") return setDestination(Destination::fieldInstruction);
    if (word == "fldrslt") {
      s.destination = Destination::text;
      if (s.field >= 0) s.link = hyperlinkTarget(fields_[s.field]);
      return;
    }
    if (word == "listtext" || word == "pntext") return;  // list labels are text
    // The destination words checked above still apply after \*, so \*\fldinst still collects its
    // instruction.
    if (starred || skippedDestinations().contains(word)) {
      return setDestination(Destination::skip);
    }
    if (s.destination == Destination::skip) return;

    if (s.destination == Destination::fontTable) {
      // These are kept for the entry that a ';' or the group's end finishes.
      if (word == "f") fontNumber_ = value;
      if (word == "fcharset") fontCharset_ = value;
      return;
    }
    if (s.destination == Destination::styleSheet) {
      // A paragraph style's entry; character (\*\cs), section and table styles are starred.
      // Its name may hold \uN characters.
      if (word == "s") styleNumber_ = value;
      if (word != "u") return;
    }
    if (s.destination == Destination::colorTable) {
      if (word == "red") pendingColor_.setRed(std::clamp(value, 0, 255));
      if (word == "green") pendingColor_.setGreen(std::clamp(value, 0, 255));
      if (word == "blue") pendingColor_.setBlue(std::clamp(value, 0, 255));
      // An entry that sets no component is stored by ';' as an invalid colour, so the leading ';'
      // of a table makes index 0 automatic.
      if (word == "red" || word == "green" || word == "blue") pendingColorSet_ = true;
      return;
    }

    if (word == "u") {
      const int unit = value < 0 ? value + 65536 : value;
      emitText(QString(QChar(static_cast<char16_t>(unit & 0xFFFF))));
      skip_ = s.unicodeSkip;
      return;
    }
    if (const auto symbol = symbolWords().constFind(word); symbol != symbolWords().constEnd()) {
      if (word == "line") flushBytes();
      emitText(QString(QChar(*symbol)));
      return;
    }

    // Pending bytes are decoded before the word changes the state, so they keep the font and
    // formatting they were written under.
    flushBytes();
    if (word == "par") {
      emitText(u"\n"_s);
      endParagraph();
    } else if (word == "pard") {
      s.alignment = Alignment::natural;
      s.lineSpacing = 0;
      s.style = 0;
    } else if (word == "s") {
      s.style = value;
    } else if (word == "plain") {
      s.characters = CharacterState{};
      s.characters.font = defaultFont_;
    } else if (word == "deff") {
      defaultFont_ = value;
      s.characters.font = value;
    } else if (word == "b") {
      s.characters.bold = on;
    } else if (word == "i") {
      s.characters.italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" ||
               word == "uldash" || word == "ulth" || word == "ulwave" || word == "uldashd") {
      s.characters.underline = on;
    } else if (word == "ulnone") {
      s.characters.underline = false;
    } else if (word == "ulc") {
      s.characters.underlineColor = value;
    } else if (word == "strike" || word == "striked") {
      s.characters.strike = on;
    } else if (word == "f") {
      s.characters.font = value;
    } else if (word == "fs") {
      s.characters.halfPoints = value;
    } else if (word == "cf") {
      s.characters.foreground = value;
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
      s.characters.background = value;
    } else if (word == "ql") {
      s.alignment = Alignment::left;
    } else if (word == "qc") {
      s.alignment = Alignment::center;
    } else if (word == "qr") {
      s.alignment = Alignment::right;
    } else if (word == "qj") {
      s.alignment = Alignment::justified;
    } else if (word == "sl") {
      // \sl is in twentieths of a point, so \sl360 gives 18; zero or a negative value leaves the
      // default spacing.
      s.lineSpacing = value > 0 ? value / 20.0 : 0;
    } else if (word == "slmult") {
      if (value != 0) s.lineSpacing = 0;  // a multiple of the line, not a fixed spacing
    } else if (word == "uc") {
      s.unicodeSkip = std::clamp(value, 0, 16);
    } else if (word == "ansicpg") {
      documentCodePage_ = value;
    } else if (word == "mac") {
      documentCodePage_ = 10000;
    }
  }

  void setDestination(Destination destination) {
    flushBytes();
    state().destination = destination;
  }

  void textByte(unsigned char byte, bool escaped = false) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    GroupState& s = state();
    switch (s.destination) {
      case Destination::skip:
        return;
      case Destination::fontTable:
        if (byte == ';') {
          finishFontEntry();
        } else {
          fontBytes_ += static_cast<char>(byte);
          // The whole name is decoded again on each byte, in the entry's charset once \fcharset
          // has been read.
          fontName_ = decode(fontBytes_, codePageFor(fontCharset_));
        }
        return;
      case Destination::colorTable:
        if (byte == ';') {
          // Each ';' closes one entry, and the next entry starts black.
          colors_.append(pendingColorSet_ ? pendingColor_ : QColor());
          pendingColor_ = QColor(0, 0, 0);
          pendingColorSet_ = false;
        }
        return;
      case Destination::fieldInstruction:
        // Instruction bytes are taken as Latin-1 characters; only HYPERLINK targets are read from
        // them.
        if (s.field >= 0) fields_[s.field] += QChar(byte);
        return;
      case Destination::styleSheet:
        // Plain ASCII joins the name at once, after any pending bytes are decoded; other bytes
        // wait, and flushBytes decodes them into the name.
        if (byte == ';' && !escaped) {
          flushBytes();
          finishStyleEntry();
        } else if (byte < 0x80 && !escaped) {
          flushBytes();
          styleName_ += QChar(byte);
        } else {
          pendingBytes_ += static_cast<char>(byte);
        }
        return;
      case Destination::text:
        if (byte < 0x80 && !escaped) {
          flushBytes();
          emitText(QString(QChar(byte)));
        } else {
          pendingBytes_ += static_cast<char>(byte);
        }
        return;
    }
  }

  // A repeated font number replaces the earlier entry. The charset resets for the next entry, but
  // the number does not.
  void finishFontEntry() {
    QString name = fontName_.trimmed();
    if (name.endsWith(u';')) name.chop(1);
    fonts_.insert(fontNumber_, Font{name, fontCharset_});
    fontName_.clear();
    fontBytes_.clear();
    fontCharset_ = 0;
  }

  void finishStyleEntry() {
    const QString name = styleName_.trimmed();
    // Entries without a name are dropped. The number goes back to 0, which is the style of an
    // entry without \s.
    if (!name.isEmpty()) styles_.insert(styleNumber_, name);
    styleName_.clear();
    styleNumber_ = 0;
  }

  // Charsets 0 and 1, and any charset not listed, decode in the document's code page: 1252 unless
  // \ansicpg or \mac changed it.
  int codePageFor(int charset) const {
    const int fromCharset = codePageOfCharset(charset);
    return fromCharset != 0 ? fromCharset : documentCodePage_;
  }

  // One decoder per code page is made on first use and kept. When Qt does not know the codec name
  // the decoder is invalid, and the bytes are read as Latin-1.
  QString decode(const QByteArray& bytes, int codePage) {
    auto& decoder = decoders_[codePage];
    if (!decoder) {
      decoder = std::make_shared<QStringDecoder>(decoderName(codePage).toLatin1().constData(),
                                                 QStringDecoder::Flag::Stateless);
    }
    if (!decoder->isValid()) return QString::fromLatin1(bytes);
    return decoder->decode(bytes);
  }

  // Bytes in the document's code page come in runs (\'hh pairs of a multi-byte code page).
  void flushBytes() {
    if (pendingBytes_.isEmpty()) return;
    const QByteArray bytes = std::exchange(pendingBytes_, QByteArray());
    // A font number missing from the table decodes in the document's code page.
    const auto font = fonts_.constFind(state().characters.font);
    emitText(decode(bytes, codePageFor(font == fonts_.constEnd() ? 0 : font->charset)));
  }

  // \fs counts half-points, so \fs24 gives size 12. A colour index of 0, out of range, or naming
  // an invalid entry gives no colour, and the underline colour counts only while the text is
  // underlined.
  Attributes currentAttributes() {
    const GroupState& s = state();
    const CharacterState& c = s.characters;
    Attributes attributes;
    if (const auto font = fonts_.constFind(c.font);
        font != fonts_.constEnd() && !font->name.isEmpty()) {
      attributes.insert(attr::fontFamily, font->name);
    }
    if (c.halfPoints > 0) attributes.insert(attr::fontSize, c.halfPoints / 2.0);
    if (c.bold) attributes.insert(attr::bold, true);
    if (c.italic) attributes.insert(attr::italic, true);
    if (c.underline) attributes.insert(attr::underline, int(LineStyle::single));
    if (c.strike) attributes.insert(attr::strikethrough, int(LineStyle::single));
    const auto color = [this](int index) -> std::optional<Color> {
      if (index <= 0 || index >= colors_.size() || !colors_[index].isValid()) return std::nullopt;
      return Color::rgba(colors_[index]);
    };
    if (auto foreground = color(c.foreground))
      attributes.insert(attr::foreground, QVariant::fromValue(*foreground));
    if (auto background = color(c.background))
      attributes.insert(attr::background, QVariant::fromValue(*background));
    if (c.underline) {
      if (auto underline = color(c.underlineColor)) {
        attributes.insert(attr::underlineColor, QVariant::fromValue(*underline));
      }
    }
    if (s.link) attributes.insert(attr::link, *s.link);
    if (s.lineSpacing > 0) attributes.insert(attr::lineSpacing, s.lineSpacing);
    return attributes;
  }

  // Attributes are computed again only after a control word or brace, and a new segment starts
  // only when they differ, so a group that changes nothing leaves the segment whole.
  void emitText(const QString& text) {
    if (state().destination == Destination::styleSheet) {
      styleName_ += text;  // a style's name, from bytes of its code page or \u
      return;
    }
    if (text.isEmpty() || state().destination != Destination::text) return;
    if (attributesChanged_) {
      attributesChanged_ = false;
      Attributes attributes = currentAttributes();
      if (attributes != segmentAttributes_) {
        flushSegment();
        segmentAttributes_ = std::move(attributes);
      }
    }
    segment_ += text;
    // These are kept for the final paragraph, which may end after every group has closed.
    paragraphAlignment_ = state().alignment;
    paragraphStyle_ = state().style;
  }

  void flushSegment() {
    if (segment_.isEmpty()) return;
    result_.append(AttributedText(std::exchange(segment_, QString()), segmentAttributes_));
  }

  // A paragraph's alignment and style are the ones in force when it ends; its style is kept by
  // name where the document's style sheet names it.
  void endParagraph() {
    flushSegment();
    const qsizetype end = result_.length();
    const Alignment alignment = groups_.empty() ? paragraphAlignment_ : state().alignment;
    // Natural alignment is not recorded, and an empty paragraph gets nothing. The range runs from
    // the previous paragraph's end and includes the paragraph's newline.
    if (alignment != Alignment::natural && end > paragraphStart_) {
      result_.addAttribute(attr::alignment, int(alignment), paragraphStart_, end - paragraphStart_);
    }
    const auto style = styles_.constFind(groups_.empty() ? paragraphStyle_ : state().style);
    if (style != styles_.constEnd() && end > paragraphStart_) {
      result_.addAttribute(attr::paragraphStyle, *style, paragraphStart_, end - paragraphStart_);
    }
    paragraphStart_ = end;
  }

  QByteArrayView input_;
  qsizetype at_ = 0;
  std::vector<GroupState> groups_;
  bool starred_ = false;
  int skip_ = 0;
  int documentCodePage_ = 1252;
  int defaultFont_ = -1;

  QHash<int, Font> fonts_;
  int fontNumber_ = 0;
  int fontCharset_ = 0;
  QByteArray fontBytes_;
  QString fontName_;

  QList<QColor> colors_;
  QColor pendingColor_{0, 0, 0};
  bool pendingColorSet_ = false;

  QHash<int, QString> styles_;  // the paragraph styles' names by number
  int styleNumber_ = 0;
  QString styleName_;

  QList<QString> fields_;
  // Collected so that a multi-byte character written as several \'hh pairs is decoded as one.
  QByteArray pendingBytes_;

  AttributedText result_;
  QString segment_;
  Attributes segmentAttributes_;
  // Set by every control word and brace; emitText then compares the current attributes with the
  // segment's.
  bool attributesChanged_ = true;
  QHash<int, std::shared_ptr<QStringDecoder>> decoders_;
  qsizetype paragraphStart_ = 0;
  Alignment paragraphAlignment_ = Alignment::natural;
  int paragraphStyle_ = 0;
};

}  // namespace

// Each call reads with a new Reader, so no state carries over from one document to the next.
Result<AttributedText> read(QByteArrayView rtf) {
  return Reader(rtf).run();
}

}  // namespace velto::rtf
