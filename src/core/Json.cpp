#include "core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <cstring>

namespace velto::json {
namespace {

// Largest magnitude up to which every integer is exact in a double.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// Whether objects and arrays nest deeper than `maxDepth` in a JSON text, read from its bytes:
// brackets inside strings (escapes included) do not count. Exact for valid JSON; for anything
// else the parser has the last word.
bool nestsDeeperThan(QByteArrayView bytes, int maxDepth) {
  // Every level opens with a bracket: a text with no more opening brackets than the limit (in
  // strings or not) cannot pass it. Most texts are told by this count alone, which the
  // compiler vectorises.
  qsizetype opening = 0;
  for (const char c : bytes) {
    opening += (c == '{') + (c == '[');
  }
  if (opening <= maxDepth) return false;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  int depth = 0;
  while (at < end) {
    switch (*at++) {
      case '[':
      case '{':
        if (++depth > maxDepth) return true;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case '"':
        // To the closing quote: the first one after an even run of backslashes.
        for (;;) {
          const auto* quote = static_cast<const char*>(std::memchr(at, '"', end - at));
          if (!quote) return false;
          const char* backslash = quote;
          while (backslash > at && backslash[-1] == '\\')
            --backslash;
          at = quote + 1;
          if ((quote - backslash) % 2 == 0) break;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

QString DecodingError::description() const {
  if (path.isEmpty()) {
    return QStringLiteral("The data couldn't be read because it %1.").arg(reason);
  }
  return QStringLiteral("The data couldn't be read because \"%1\" %2.").arg(path, reason);
}

Result<QJsonValue> parse(QByteArrayView bytes, int maxDepth) {
  // The depth is read from the bytes first. A text found too deep is still parsed, to name it
  // malformed when it is (Qt's parser stops at its own limit, 1024).
  const bool tooDeep = nestsDeeperThan(bytes, maxDepth);
  QJsonParseError parseError;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return fail(DecodingError{{},
                              QStringLiteral("is not valid JSON (%1 at offset %2)")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset)});
  }
  if (tooDeep) {
    return fail(DecodingError{{}, QStringLiteral("is nested too deeply")});
  }
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

std::optional<QString> onlyStringMember(QByteArrayView bytes, QLatin1StringView key) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const auto skipSpace = [&] {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
      ++at;
  };
  const auto take = [&](char expected) {
    skipSpace();
    if (at == end || *at != expected) return false;
    ++at;
    return true;
  };
  if (!take('{') || !take('"')) return std::nullopt;
  if (end - at <= key.size() || std::memcmp(at, key.data(), key.size()) != 0 ||
      at[key.size()] != '"') {
    return std::nullopt;
  }
  at += key.size() + 1;
  if (!take(':') || !take('"')) return std::nullopt;

  // The string's UTF-8, unescaped into `unescaped` only once an escape appears.
  const char* const begin = at;
  QByteArray unescaped;
  bool escaped = false;
  const char* copied = begin;
  for (;;) {
    if (at == end) return std::nullopt;
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"') break;
    if (c < 0x20) return std::nullopt;  // the parser's to judge
    if (c != '\\') {
      ++at;
      continue;
    }
    if (!escaped) unescaped.reserve(end - begin);
    escaped = true;
    unescaped.append(copied, at - copied);
    if (end - at < 2) return std::nullopt;
    switch (at[1]) {
      case '"':
        unescaped.append('"');
        break;
      case '\\':
        unescaped.append('\\');
        break;
      case '/':
        unescaped.append('/');
        break;
      case 'b':
        unescaped.append('\b');
        break;
      case 'f':
        unescaped.append('\f');
        break;
      case 'n':
        unescaped.append('\n');
        break;
      case 'r':
        unescaped.append('\r');
        break;
      case 't':
        unescaped.append('\t');
        break;
      case 'u': {
        if (end - at < 6) return std::nullopt;
        char32_t codePoint = 0;
        for (int i = 2; i < 6; ++i) {
          const int digit = at[i] >= '0' && at[i] <= '9'   ? at[i] - '0'
                            : at[i] >= 'a' && at[i] <= 'f' ? at[i] - 'a' + 10
                            : at[i] >= 'A' && at[i] <= 'F' ? at[i] - 'A' + 10
                                                           : -1;
          if (digit < 0) return std::nullopt;
          codePoint = codePoint * 16 + digit;
        }
        // Surrogates (halves of a pair or alone) are left to the parser.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return std::nullopt;
        unescaped.append(QString::fromUcs4(&codePoint, 1).toUtf8());
        at += 4;
        break;
      }
      default:
        return std::nullopt;
    }
    at += 2;
    copied = at;
  }
  const QByteArrayView raw(begin, at);
  ++at;
  if (!take('}')) return std::nullopt;
  skipSpace();
  if (at != end || !raw.isValidUtf8()) return std::nullopt;
  if (!escaped) return QString::fromUtf8(raw);
  unescaped.append(copied, raw.end() - copied);
  return QString::fromUtf8(unescaped);
}

ObjectReader::ObjectReader(const QJsonValue& value) {
  if (value.isObject()) {
    object_ = value.toObject();
  } else {
    error_ = detail::mismatch("an object");
  }
}

namespace detail {

DecodingError mismatch(const char* expected) {
  return DecodingError{{}, QStringLiteral("is not %1").arg(QLatin1String(expected))};
}

Result<qint64> decodeInteger(const QJsonValue& value) {
  if (!value.isDouble()) {
    return fail(mismatch("an integer"));
  }
  // Integer literals are held exactly; only values that arrived in floating point need care.
  if (value.toVariant().typeId() == QMetaType::LongLong) {
    return value.toInteger();
  }
  const double number = value.toDouble();
  if (!std::isfinite(number) || std::trunc(number) != number ||
      std::fabs(number) > kExactIntegerLimit) {
    return fail(mismatch("an integer"));
  }
  return static_cast<qint64>(number);
}

Error prefixed(const Error& error, const QString& prefix) {
  const auto* decoding = error.as<DecodingError>();
  if (!decoding) {
    return error;
  }
  QString path = prefix;
  if (!decoding->path.isEmpty()) {
    if (!decoding->path.startsWith(u'[')) path += u'.';
    path += decoding->path;
  }
  return DecodingError{path, decoding->reason};
}

}  // namespace detail
}  // namespace velto::json
