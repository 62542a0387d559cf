#pragma once

#include <QList>
#include <QMap>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

#include "core/Color.h"

namespace velto {

// Attribute keys: stable strings, so that attributes survive copying and comparing unchanged.
namespace attr {
inline const QString fontFamily = QStringLiteral("fontFamily");                  // QString
inline const QString fontSize = QStringLiteral("fontSize");                      // double, points
inline const QString bold = QStringLiteral("bold");                              // bool
inline const QString italic = QStringLiteral("italic");                          // bool
inline const QString foreground = QStringLiteral("foreground");                  // Color
inline const QString background = QStringLiteral("background");                  // Color
inline const QString underline = QStringLiteral("underline");                    // LineStyle (int)
inline const QString underlineColor = QStringLiteral("underlineColor");          // Color
inline const QString strikethrough = QStringLiteral("strikethrough");            // LineStyle (int)
inline const QString strikethroughColor = QStringLiteral("strikethroughColor");  // Color
inline const QString link = QStringLiteral("link");                              // QString (a URL)
inline const QString alignment = QStringLiteral("alignment");                    // Alignment (int)
inline const QString lineSpacing = QStringLiteral("lineSpacing");                // double, points
// Marks the range an edit of the redline covers with that edit's identifier.
inline const QString veltoEditId = QStringLiteral("VeltoEditID");  // QString
}  // namespace attr

enum class LineStyle { none = 0, single = 1, thick = 2, doubled = 3 };
enum class Alignment { natural = 0, left = 1, center = 2, right = 3, justified = 4 };

using Attributes = QMap<QString, QVariant>;

// Text with attributes over ranges: a QString (so every offset is a UTF-16 index) and runs of
// equal attributes, kept coalesced. A value: copies are cheap and share until one changes.
class AttributedText {
 public:
  struct Run {
    qsizetype start = 0;
    qsizetype length = 0;
    Attributes attributes;
    bool operator==(const Run&) const = default;
  };

  AttributedText();
  explicit AttributedText(const QString& text, const Attributes& attributes = {});
  AttributedText(const AttributedText& other);
  AttributedText(AttributedText&& other) noexcept;
  AttributedText& operator=(const AttributedText& other);
  AttributedText& operator=(AttributedText&& other) noexcept;
  ~AttributedText();

  const QString& text() const;
  qsizetype length() const { return text().size(); }
  bool isEmpty() const { return text().isEmpty(); }

  QList<Run> runs() const;
  // The attributes of the character at the index (empty beyond the end).
  Attributes attributesAt(qsizetype index) const;

  AttributedText substring(qsizetype start, qsizetype length) const;

  // Ranges are clamped to the text.
  void insert(qsizetype position, const AttributedText& inserted);
  // At the end: costs the appended text only, not the whole.
  void append(const AttributedText& appended);
  void replace(qsizetype start, qsizetype length, const AttributedText& replacement);
  void remove(qsizetype start, qsizetype length);

  void setAttributes(qsizetype start, qsizetype length, const Attributes& attributes);
  void addAttribute(const QString& key, const QVariant& value, qsizetype start, qsizetype length);
  void addAttributes(const Attributes& attributes, qsizetype start, qsizetype length);
  void removeAttribute(const QString& key, qsizetype start, qsizetype length);

  bool operator==(const AttributedText& other) const;

  // Builds a text from pieces in one pass: text and runs grow at the end, and a piece whose
  // attributes equal those before it extends that run.
  class Builder {
   public:
    void reserve(qsizetype characters, qsizetype runs);
    void append(QStringView text, const Attributes& attributes);
    void append(const AttributedText& piece);
    AttributedText take();

   private:
    void appendRun(qsizetype length, const Attributes& attributes);
    QString text_;
    QList<Run> runs_;
  };

 private:
  struct Data;
  template <class Change>
  void changeAttributes(qsizetype start, qsizetype length, Change change);
  QSharedDataPointer<Data> d_;
};

}  // namespace velto
