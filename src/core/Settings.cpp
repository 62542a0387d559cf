/*
 * Loads the program's settings from an INI-style file and answers lookups, falling back to
 * built-in defaults. The constructor reads the file once. readFile turns away symbolic-link loops
 * and folders, treats a missing file as empty, and hands the bytes to readIni. readIni goes line
 * by line, keeping the current section prefix, and has readValue unquote each value. Any error
 * leaves no values and keeps the reason in problem_, so every getter then returns defaults.
 * isSecureServiceUrl stands apart: it only checks a URL's scheme and host.
 */
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <array>
#include <expected>
#include <utility>

#include "SettingsDefaults.h"
#include "core/Instance.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Only these six keys have built-in defaults. Any other key that the file lacks reads as an empty
// string.
constexpr std::array<std::pair<const char*, const char*>, 6> kDefaults{{
    {Settings::kBackendBaseUrl, defaults::kBackendBaseUrl},
    {Settings::kAuthProjectUrl, defaults::kAuthProjectUrl},
    {Settings::kAuthAnonKey, defaults::kAuthAnonKey},
    {Settings::kAuthSignInSite, defaults::kAuthSignInSite},
    {Settings::kUpdatesFeedUrl, defaults::kUpdatesFeedUrl},
    {Settings::kToggleVeltoHotkey, defaults::kToggleVeltoHotkey},
}};

// Compares names by content with qstrcmp, so the caller's pointer does not have to be the same
// constant.
QString defaultFor(const char* key) {
  for (const auto& [name, value] : kDefaults) {
    if (qstrcmp(name, key) == 0) {
      return QString::fromUtf8(value);
    }
  }
  return {};
}

using Values = QHash<QString, QString>;

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A value as files QSettings wrote hold it, and as people write it: whitespace around it dropped,
// "quoted" parts kept as they are, backslash escapes, `;` outside quotes starting a comment. A
// list (a, b) stays one text: the reader of the key splits it.
std::expected<QString, QString> readValue(QStringView raw, int line) {
  QString value;
  bool quoted = false;
  qsizetype kept = 0;  // the length without the whitespace an unquoted end leaves
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    if (c == u'"') {
      // The quotation marks themselves are dropped. Marking kept here keeps the whitespace just
      // inside a closing quote: ` "a " ` reads as "a ", while ` a b  ` reads as "a b".
      quoted = !quoted;
      kept = value.size();
      continue;
    }
    if (c == u';' && !quoted) break;
    if (c == u'\\') {
      // A backslash must be followed by a character.
      if (++i == raw.size()) {
        return std::unexpected(u"line %1 ends in a backslash"_s.arg(line));
      }
      switch (raw[i].unicode()) {
        case 'n':
          value += u'\n';
          break;
        case 't':
          value += u'\t';
          break;
        case 'r':
          value += u'\r';
          break;
        case 'x': {
          qsizetype end = i + 1;
          // Reads up to four hex digits. In \x263Az, the digits 263A give U+263A and z stays as
          // text. Setting i to end - 1 lets the loop's ++i land on the first character that is not
          // a digit.
          while (end < raw.size() && end - i <= 4 && isHexDigit(raw[end]))
            ++end;
          bool isNumber = false;
          const uint code = raw.mid(i + 1, end - i - 1).toUInt(&isNumber, 16);
          if (!isNumber) {
            return std::unexpected(u"line %1 has \\x without a number after it"_s.arg(line));
          }
          value += QChar(char16_t(code));
          i = end - 1;
          break;
        }
        default:
          value += raw[i];
      }
      // Escapes always count as kept, so an escaped trailing space survives the truncation below.
      kept = value.size();
      continue;
    }
    // Skips leading whitespace only until the first character is kept.
    if (value.isEmpty() && !quoted && c.isSpace()) continue;
    value += c;
    if (quoted || !c.isSpace()) kept = value.size();
  }
  if (quoted) {
    return std::unexpected(u"line %1 has a quotation mark (\") that is not closed"_s.arg(line));
  }
  value.truncate(kept);
  // QSettings doubles an @ that starts a text.
  if (value.startsWith(u"@@"_s)) value.remove(0, 1);
  return value;
}

// The file's lines: blank, `#` or `;` comments, `[section]` headings and `name = value` settings
// (under a heading its key is "section/name"; [General] is no section).
std::expected<Values, QString> readIni(QByteArray bytes) {
  // Drops a UTF-8 byte order mark.
  if (bytes.startsWith("\xef\xbb\xbf")) bytes.remove(0, 3);
  Values values;
  QString section;
  int number = 0;
  // A \r left by CRLF line ends is removed by trimmed() below.
  for (const QByteArray& bytesOfLine : bytes.split('\n')) {
    ++number;
    // Stateless: a sequence cut at the line end is an error, not a start kept for later.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytesOfLine);
    if (decoder.hasError()) return std::unexpected(u"line %1 is not UTF-8 text"_s.arg(number));
    const QStringView line = QStringView(text).trimmed();
    if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype end = line.indexOf(u']');
      if (end < 0) {
        return std::unexpected(u"line %1 has no closing ] for its heading"_s.arg(number));
      }
      // Backslashes in names become slashes, matching the way QSettings separates groups.
      const QString name = line.mid(1, end - 1).trimmed().toString().replace(u'\\', u'/');
      if (name.isEmpty()) {
        return std::unexpected(u"line %1 is a heading without a name"_s.arg(number));
      }
      // [Auth] followed by key = x gives "Auth/key". [General] in any letter case gives plain
      // "key".
      section = name.compare(u"General"_s, Qt::CaseInsensitive) == 0 ? QString() : name + u'/';
      continue;
    }
    // Splits at the first '=', so a value may itself contain '='.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
      return std::unexpected(
          u"line %1 is not a setting (name = value), a [section] heading or a comment"_s.arg(
              number));
    }
    const QString name = line.left(equals).trimmed().toString().replace(u'\\', u'/');
    if (name.isEmpty()) return std::unexpected(u"line %1 has no name before its ="_s.arg(number));
    auto value = readValue(line.mid(equals + 1), number);
    if (!value) return std::unexpected(value.error());
    // QHash::insert replaces, so when a key appears twice the last line wins.
    values.insert(section + name, *value);
  }
  return values;
}

// Whether the link at `path` leads back into itself, link after link.
bool linksInALoop(const QString& path) {
  QSet<QString> seen;
  QFileInfo link(path);
  while (link.isSymLink()) {
    const QString at = QDir::cleanPath(link.absoluteFilePath());
    if (seen.contains(at)) return true;
    seen.insert(at);
    // The walk stops at the first target that is not a link, including a target that does not
    // exist.
    link = QFileInfo(link.symLinkTarget());
  }
  return false;
}

// The values of the file at `path`: none when there is no file; why not when it cannot be used.
std::expected<Values, QString> readFile(const QString& path) {
  const QFileInfo info(path);
  // Checked before exists(), because a link that loops cannot be resolved and would otherwise read
  // as a missing file.
  if (info.isSymLink() && linksInALoop(path)) {
    return std::unexpected(u"it is a symbolic link that leads back to itself"_s);
  }
  // No file is not a problem: every key then reads its default.
  if (!info.exists()) return Values();
  if (info.isDir()) return std::unexpected(u"it is a folder, not a file"_s);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
  return readIni(file.readAll());
}

}  // namespace

QString Settings::defaultFilePath() {
  // A non-empty VELTO_CONFIG overrides the standard location.
  const QString configured = qEnvironmentVariable("VELTO_CONFIG");
  if (!configured.isEmpty()) {
    return configured;
  }
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         Instance::name() + QStringLiteral("/velto.conf");
}

// On failure values_ stays empty and problem_ holds the reason.
Settings::Settings(const QString& filePath) : filePath_(filePath) {
  auto read = readFile(filePath);
  if (read) {
    values_ = std::move(*read);
  } else {
    problem_ = read.error();
  }
}

QString Settings::value(const char* key) const {
  // The default is used only when the key is absent. A key written with an empty value reads as
  // empty.
  return values_.value(QString::fromLatin1(key), defaultFor(key));
}

// Looks only at the file. Built-in defaults do not count.
bool Settings::contains(const char* key) const {
  return values_.contains(QString::fromLatin1(key));
}

QUrl Settings::backendBaseUrl() const {
  return QUrl(value(kBackendBaseUrl));
}
QString Settings::authProjectUrl() const {
  return value(kAuthProjectUrl);
}
QString Settings::authAnonKey() const {
  return value(kAuthAnonKey);
}
QUrl Settings::authSignInSite() const {
  return QUrl(value(kAuthSignInSite));
}
QUrl Settings::updatesFeedUrl() const {
  return QUrl(value(kUpdatesFeedUrl));
}
QString Settings::toggleVeltoHotkey() const {
  return value(kToggleVeltoHotkey);
}

std::optional<QStringList> Settings::excludedWindowClasses() const {
  // Absent gives nullopt, while present but empty gives an empty list. "Foo, ,Bar" gives ["foo",
  // "bar"].
  if (!contains(kExcludedWindowClasses)) return std::nullopt;
  QStringList classes;
  for (const QString& name : value(kExcludedWindowClasses).split(u',')) {
    if (const QString trimmed = name.trimmed(); !trimmed.isEmpty())
      classes.append(trimmed.toLower());
  }
  return classes;
}

bool isSecureServiceUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) {
    return false;
  }
  if (url.scheme() == QLatin1String("https")) {
    return true;
  }
  if (url.scheme() != QLatin1String("http")) {
    return false;
  }
  const QString host = url.host();
  return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

}  // namespace velto
