#include "platform/x11/AtSpiBus.h"

#include <QCoroDBusPendingCall>
#include <QCoroTimer>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <functional>

#include "core/Log.h"
#include "platform/x11/AtSpiBlocks.h"
#include "platform/x11/AtSpiText.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kLauncher = u"org.a11y.Bus"_s;
const QString kLauncherPath = u"/org/a11y/bus"_s;
const QString kStatus = u"org.a11y.Status"_s;
const QString kRegistry = u"org.a11y.atspi.Registry"_s;
const QString kRoot = u"/org/a11y/atspi/accessible/root"_s;
const QString kNull = u"/org/a11y/atspi/null"_s;
const QString kAccessible = u"org.a11y.atspi.Accessible"_s;
const QString kCollection = u"org.a11y.atspi.Collection"_s;
const QString kText = u"org.a11y.atspi.Text"_s;
const QString kApplication = u"org.a11y.atspi.Application"_s;
const QString kProperties = u"org.freedesktop.DBus.Properties"_s;
// Every call is bounded: an application that hangs costs this once, not the capture.
constexpr int kCallTimeoutMs = 500;
// A walk down an application without Collection looks at no more objects than this.
constexpr int kWalkBudget = 600;
// A chain of focused objects is followed down no deeper than this.
constexpr int kFocusDepth = 40;
// A rich field is read by its blocks only where it has no more objects than this.
constexpr int kBlockBudget = 2000;
// How long a change of the caret or selection may take to show, and how often it is looked for.
constexpr qint64 kSettleMs = 500;
constexpr auto kSettlePoll = std::chrono::milliseconds(10);

// AT-SPI's state bits.
constexpr int kActive = 1;
constexpr int kEditable = 7;
constexpr int kFocused = 12;
constexpr int kShowing = 25;
constexpr int kSelectableText = 38;
constexpr int kReadOnly = 43;

struct Object {
  QString service;
  QString path;
};

bool has(const QList<uint>& states, int state) {
  const qsizetype word = state / 32;
  return word < states.size() && (states[word] & (1u << (state % 32))) != 0;
}

// A call goes out at once and its answer is awaited later: calls sent together reach the
// application together and are answered in one of its turns, where one after the other each
// would wait for a turn of its own.
QDBusPendingCall send(QDBusConnection bus, const QDBusMessage& message) {
  return bus.asyncCall(message, kCallTimeoutMs);
}

QCoro::Task<QDBusMessage> answer(QDBusPendingCall pending) {
  const QDBusMessage reply = co_await pending;
  co_return reply;
}

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message) {
  const QDBusPendingCall pending = send(bus, message);
  const QDBusMessage reply = co_await answer(pending);
  co_return reply;
}

bool answered(const QDBusMessage& reply, int arguments = 1) {
  return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= arguments;
}

QDBusMessage method(const Object& object, const QString& interface, const QString& name) {
  return QDBusMessage::createMethodCall(object.service, object.path, interface, name);
}

QDBusMessage property(const Object& object, const QString& interface, const QString& name) {
  QDBusMessage get = method(object, kProperties, u"Get"_s);
  get << interface << name;
  return get;
}

QVariant unwrap(const QVariant& value) {
  return value.metaType() == QMetaType::fromType<QDBusVariant>()
             ? value.value<QDBusVariant>().variant()
             : value;
}

QList<Object> objects(const QDBusMessage& reply) {
  QList<Object> found;
  if (!answered(reply)) return found;
  const auto argument = reply.arguments().at(0).value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    if (!service.isEmpty() && path.path() != kNull) found.append({service, path.path()});
  }
  argument.endArray();
  return found;
}

QCoro::Task<QList<Object>> childrenOf(QDBusConnection bus, Object object) {
  const QDBusMessage ask = method(object, kAccessible, u"GetChildren"_s);
  const QDBusMessage reply = co_await call(bus, ask);
  co_return objects(reply);
}

QList<uint> states(const QDBusMessage& reply) {
  return answered(reply) ? qdbus_cast<QList<uint>>(reply.arguments().at(0)) : QList<uint>();
}

// The states of the objects, asked all at once.
QCoro::Task<QList<QList<uint>>> statesOf(QDBusConnection bus, QList<Object> objects) {
  QList<QDBusPendingCall> asked;
  for (const Object& object : objects) {
    asked.append(send(bus, method(object, kAccessible, u"GetState"_s)));
  }
  QList<QList<uint>> found;
  for (const QDBusPendingCall& pending : asked) {
    const QDBusMessage reply = co_await answer(pending);
    found.append(states(reply));
  }
  co_return found;
}

// Whether the object is a text field with the focus, editable or read-only (a read-only field
// says so, or at least that its text can be selected), and which; and whether a browser says
// it holds plain text only (a text area or an input). The questions go out together.
enum class FieldKind { none, editable, readOnly };

struct FieldLook {
  FieldKind kind = FieldKind::none;
  bool plainText = false;
  bool webRich = false;
  bool blocksOnBus = false;
};

QCoro::Task<FieldLook> lookAt(QDBusConnection bus, Object object, bool newlyFound = true) {
  const QDBusPendingCall askStates = send(bus, method(object, kAccessible, u"GetState"_s));
  const QDBusPendingCall askInterfaces = send(bus, method(object, kAccessible, u"GetInterfaces"_s));
  const QDBusPendingCall askAttributes = send(bus, method(object, kAccessible, u"GetAttributes"_s));
  const QDBusMessage stateReply = co_await answer(askStates);
  const QDBusMessage interfaces = co_await answer(askInterfaces);
  const QDBusMessage attributes = co_await answer(askAttributes);
  FieldLook look;
  const QList<uint> found = states(stateReply);
  const bool editable = has(found, kEditable);
  const bool readOnly = has(found, kReadOnly) || has(found, kSelectableText);
  if (!has(found, kFocused) || (!editable && !readOnly)) co_return look;
  if (!answered(interfaces) || !interfaces.arguments().at(0).toStringList().contains(kText)) {
    co_return look;
  }
  look.kind = editable ? FieldKind::editable : FieldKind::readOnly;
  QMap<QString, QString> attributeMap;
  if (answered(attributes)) {
    attributeMap = qdbus_cast<QMap<QString, QString>>(attributes.arguments().at(0));
  }
  // Firefox gives a field it has just made for the bus no attributes the first time it is
  // asked; they are there the next.
  if (attributeMap.isEmpty() && newlyFound) {
    const QDBusMessage askAgain = method(object, kAccessible, u"GetAttributes"_s);
    const QDBusMessage again = co_await call(bus, askAgain);
    if (answered(again)) attributeMap = qdbus_cast<QMap<QString, QString>>(again.arguments().at(0));
  }
  const QString tag = attributeMap.value(u"tag"_s);
  look.plainText = tag == u"textarea" || tag == u"input";
  look.webRich = !tag.isEmpty() && !look.plainText;
  if (look.webRich) {
    // Firefox (Gecko) shows each block's part of the caret and selection; Chromium does not.
    const Object application{object.service, kRoot};
    const QDBusMessage askToolkit = property(application, kApplication, u"ToolkitName"_s);
    const QDBusMessage toolkit = co_await call(bus, askToolkit);
    look.blocksOnBus =
        answered(toolkit) && unwrap(toolkit.arguments().at(0)).toString() == u"Gecko"_s;
  }
  co_return look;
}

// Collection's rule for a focused object: every listed criterion must hold, and with none listed
// all do.
QDBusMessage matchFocusedField(const Object& window) {
  constexpr int kAll = 1;
  constexpr uint kCanonical = 1;  // document order
  QDBusArgument rule;
  rule.beginStructure();
  rule << QList<int>{1 << kFocused, 0} << kAll;
  rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
  rule.endMap();
  rule << kAll << QList<int>() << kAll << QStringList() << kAll << false;
  rule.endStructure();
  QDBusMessage ask = method(window, kCollection, u"GetMatches"_s);
  ask << QVariant::fromValue(rule) << kCanonical << 8 << true;
  return ask;
}

// Collection.GetMatches for the focused objects below the window: one call where the toolkit
// implements it. Nothing when it does not (then the caller walks).
QCoro::Task<std::optional<QList<Object>>> matchFocused(QDBusConnection bus, Object window) {
  const QDBusMessage ask = matchFocusedField(window);
  const QDBusMessage reply = co_await call(bus, ask);
  if (!answered(reply)) co_return std::nullopt;
  co_return objects(reply);
}

// Whether the object has nothing below it.
QCoro::Task<bool> hasNoChildren(QDBusConnection bus, Object object) {
  const QDBusMessage ask = property(object, kAccessible, u"ChildCount"_s);
  const QDBusMessage reply = co_await call(bus, ask);
  co_return answered(reply) && unwrap(reply.arguments().at(0)).toInt() == 0;
}

// Down the showing objects, the focused ones first (Qt marks a focused field's ancestors
// focused too), until a focused field or the budget's end.
struct Found {
  Object object;
  FieldLook look;
};

QCoro::Task<std::optional<Found>> walkToFocused(QDBusConnection bus, Object window) {
  QList<Object> pending;
  pending.append(window);
  int visited = 0;
  while (!pending.isEmpty() && visited < kWalkBudget) {
    const Object object = pending.takeFirst();
    ++visited;
    const FieldLook look = co_await lookAt(bus, object);
    if (look.kind != FieldKind::none) co_return Found{object, look};
    const QList<Object> children = co_await childrenOf(bus, object);
    const QList<QList<uint>> childStates = co_await statesOf(bus, children);
    QList<Object> focused;
    QList<Object> showing;
    for (qsizetype i = 0; i < children.size(); ++i) {
      if (has(childStates[i], kFocused)) {
        focused.append(children[i]);
      } else if (has(childStates[i], kShowing)) {
        showing.append(children[i]);
      }
    }
    pending = focused + showing + pending;
  }
  co_return std::nullopt;
}

// The focused objects below the window, outermost first: Collection's answer, or where the
// toolkit has none, the chain of focused children walked down.
QCoro::Task<QList<Object>> focusedObjects(QDBusConnection bus, Object window) {
  const std::optional<QList<Object>> matches = co_await matchFocused(bus, window);
  if (matches) co_return *matches;
  QList<Object> chain;
  Object object = window;
  for (int depth = 0; depth < kFocusDepth; ++depth) {
    const QList<Object> children = co_await childrenOf(bus, object);
    const QList<QList<uint>> childStates = co_await statesOf(bus, children);
    const auto focused =
        std::find_if(childStates.begin(), childStates.end(),
                     [](const QList<uint>& states) { return has(states, kFocused); });
    if (focused == childStates.end()) break;
    object = children[focused - childStates.begin()];
    chain.append(object);
  }
  co_return chain;
}

// The roles of controls a user cannot type into (AT-SPI's numbers): a key meant for a text
// field would act on them instead (a paste opening a file dialog's location, select all choosing
// every file).
bool takesNoText(uint role) {
  static const QSet<uint> controls{
      7,    // check box
      8,    // check menu item
      11,   // combo box (one that takes text has a text field inside, which is found first)
      15,   // dial
      26,   // icon
      31,   // list
      32,   // list item
      33,   // menu
      34,   // menu bar
      35,   // menu item
      37,   // page tab
      38,   // page tab list
      41,   // popup menu
      43,   // push button
      44,   // radio button
      45,   // radio menu item
      48,   // scroll bar
      51,   // slider
      55,   // table
      56,   // table cell
      62,   // toggle button
      65,   // tree
      66,   // tree table
      88,   // link
      90,   // table row
      91,   // tree item
      98,   // list box
      129,  // push button menu
  };
  return controls.contains(role);
}

// The text, caret and selection as the application counts them.
struct RawState {
  std::optional<AtSpiText> text;
  int characterCount = 0;
  int caret = 0;
  int selections = 0;
  int selectionStart = 0;
  int selectionEnd = 0;
};

// Every question goes out at once, the first selection's range too (read only when there is
// one).
QCoro::Task<RawState> readRaw(QDBusConnection bus, Object field) {
  RawState state;
  QDBusMessage askText = method(field, kText, u"GetText"_s);
  askText << 0 << -1;
  QDBusMessage askRange = method(field, kText, u"GetSelection"_s);
  askRange << 0;
  const QDBusPendingCall countCall = send(bus, property(field, kText, u"CharacterCount"_s));
  const QDBusPendingCall textCall = send(bus, askText);
  const QDBusPendingCall caretCall = send(bus, property(field, kText, u"CaretOffset"_s));
  const QDBusPendingCall selectionsCall = send(bus, method(field, kText, u"GetNSelections"_s));
  const QDBusPendingCall rangeCall = send(bus, askRange);
  const QDBusMessage count = co_await answer(countCall);
  const QDBusMessage text = co_await answer(textCall);
  const QDBusMessage caret = co_await answer(caretCall);
  const QDBusMessage selections = co_await answer(selectionsCall);
  const QDBusMessage range = co_await answer(rangeCall);
  if (!answered(count) || !answered(text) || !answered(caret) || !answered(selections)) {
    co_return state;
  }
  state.characterCount = unwrap(count.arguments().at(0)).toInt();
  state.text = AtSpiText(text.arguments().at(0).toString(), state.characterCount);
  state.caret = unwrap(caret.arguments().at(0)).toInt();
  state.selections = selections.arguments().at(0).toInt();
  if (state.selections > 0) {
    if (!answered(range, 2)) {
      state.text.reset();
      co_return state;
    }
    state.selectionStart = range.arguments().at(0).toInt();
    state.selectionEnd = range.arguments().at(1).toInt();
  }
  co_return state;
}

std::optional<AccessibleFieldState> fieldState(const RawState& raw) {
  if (!raw.text) return std::nullopt;
  AccessibleFieldState state;
  state.text = raw.text->text();
  state.caret = raw.text->toUtf16(raw.caret);
  if (raw.selections == 0) return state;
  const int first = std::min(raw.selectionStart, raw.selectionEnd);
  const int last = std::max(raw.selectionStart, raw.selectionEnd);
  const auto endsAtCaret = [&state](qsizetype start, qsizetype end) {
    return state.caret == start || state.caret == end;
  };
  qsizetype start = raw.text->toUtf16(first);
  qsizetype end = raw.text->toUtf16(last);
  // Chromium gives a text area's selection (not its caret) one place early for each emoji in
  // front of it; the caret, at one of the selection's ends, tells.
  if (!endsAtCaret(start, end)) {
    const qsizetype twiceStart = raw.text->twiceConvertedToUtf16(first);
    const qsizetype twiceEnd = raw.text->twiceConvertedToUtf16(last);
    if (endsAtCaret(twiceStart, twiceEnd)) {
      start = twiceStart;
      end = twiceEnd;
    }
  }
  if (end > start) state.selection = TextRange{start, end - start};
  return state;
}

// The field read until it shows what was asked, or until the bound passes.
using Shows = std::function<bool(const AccessibleFieldState&)>;
QCoro::Task<RawState> settle(QDBusConnection bus, Object field, Shows shows) {
  QElapsedTimer waited;
  waited.start();
  while (true) {
    RawState raw = co_await readRaw(bus, field);
    const auto state = fieldState(raw);
    if ((state && shows(*state)) || waited.elapsed() >= kSettleMs) co_return raw;
    co_await QCoro::sleepFor(kSettlePoll);
  }
}

QCoro::Task<bool> setSelection(QDBusConnection bus, Object field, int selections, int anchor,
                               int caret) {
  QDBusMessage ask = selections > 0 ? method(field, kText, u"SetSelection"_s)
                                    : method(field, kText, u"AddSelection"_s);
  if (selections > 0) ask << 0;
  ask << anchor << caret;
  const QDBusMessage reply = co_await call(bus, ask);
  co_return answered(reply) && reply.arguments().at(0).toBool();
}

QDBusPendingCall sendSetCaret(QDBusConnection bus, const Object& field, int caret) {
  QDBusMessage ask = method(field, kText, u"SetCaretOffset"_s);
  ask << caret;
  return send(bus, ask);
}

QCoro::Task<bool> setCaret(QDBusConnection bus, Object field, int caret) {
  const QDBusPendingCall pending = sendSetCaret(bus, field, caret);
  const QDBusMessage reply = co_await answer(pending);
  co_return answered(reply) && reply.arguments().at(0).toBool();
}

QDBusPendingCall sendRemoveSelection(QDBusConnection bus, const Object& field) {
  QDBusMessage ask = method(field, kText, u"RemoveSelection"_s);
  ask << 0;
  return send(bus, ask);
}

// Chromium shows a text area whose value ends with a line feed with one line feed more: the line
// break it lays out for the empty last line, which nothing on the bus tells from a line feed of
// the text but that no caret goes after it (a break it keeps once the line feed before it is
// deleted: a text area emptied so shows "\n"). A text whose caret or selection reaches its end
// holds all its line feeds; elsewhere the caret is asked to go there. Not under a selection made
// leftwards, which Chromium's bus cannot put back as it was: that text is read as shown.
int endOf(const RawState& raw) {
  return raw.text ? raw.text->fromUtf16(raw.text->text().size()) : 0;
}

bool mayEndWithLaidOutBreak(const RawState& raw) {
  if (!raw.text || !raw.text->text().endsWith(u'\n')) return false;
  const int end = endOf(raw);
  if (raw.selections == 0) return raw.caret < end;
  const int first = std::min(raw.selectionStart, raw.selectionEnd);
  const int last = std::max(raw.selectionStart, raw.selectionEnd);
  return last < end && raw.caret == last && first < last;
}

QCoro::Task<bool> isChromium(QDBusConnection bus, QString service) {
  const Object application{service, kRoot};
  const QDBusMessage ask = property(application, kApplication, u"ToolkitName"_s);
  const QDBusMessage reply = co_await call(bus, ask);
  co_return answered(reply) && unwrap(reply.arguments().at(0)).toString() == u"Chromium"_s;
}

bool sameCaretAndSelection(const RawState& a, const RawState& b) {
  if (a.caret != b.caret || (a.selections > 0) != (b.selections > 0)) return false;
  return a.selections == 0 ||
         (std::min(a.selectionStart, a.selectionEnd) ==
              std::min(b.selectionStart, b.selectionEnd) &&
          std::max(a.selectionStart, a.selectionEnd) == std::max(b.selectionStart, b.selectionEnd));
}

// Whether the caret can go to the text's end: everything selected up to there, or where the user
// left just that selected short of the end, the caret put there; both answers change what the
// field shows, which is read until it does. Nothing when the field did not answer.
QCoro::Task<std::optional<bool>> endTakesCaret(QDBusConnection bus, Object field, RawState before) {
  const int end = endOf(before);
  const bool allButTheEnd = before.selections > 0 && before.caret == end - 1 &&
                            std::min(before.selectionStart, before.selectionEnd) == 0 &&
                            std::max(before.selectionStart, before.selectionEnd) == end - 1;
  if (allButTheEnd) {
    co_await setCaret(bus, field, end);
  } else {
    const int start = 0;
    co_await setSelection(bus, field, before.selections, start, end);
  }
  QElapsedTimer waited;
  waited.start();
  while (true) {
    const RawState after = co_await readRaw(bus, field);
    if (!after.text) co_return std::nullopt;
    if (!sameCaretAndSelection(after, before) || waited.elapsed() >= kSettleMs) {
      const bool reached =
          after.caret == end ||
          (after.selections > 0 && std::max(after.selectionStart, after.selectionEnd) == end);
      co_return reached;
    }
    co_await QCoro::sleepFor(kSettlePoll);
  }
}

// A rich field read object by object: the blocks, the objects they are, and how each counts.
struct BlockRead {
  AtSpiBlocks blocks;
  QList<Object> objects;
  QList<AtSpiText> texts;
};

BlockRead blockRead(const QList<AtSpiBlocks::Node>& nodes, const QList<Object>& objects,
                    const QList<AtSpiText>& texts) {
  return BlockRead{AtSpiBlocks(nodes), objects, texts};
}

// What a block is asked, all at once.
struct BlockQuestions {
  QDBusPendingCall text, count, caret, selections, range, attributes, run, children;
};

BlockQuestions askAboutBlock(QDBusConnection bus, const Object& object) {
  QDBusMessage askText = method(object, kText, u"GetText"_s);
  askText << 0 << -1;
  QDBusMessage askRange = method(object, kText, u"GetSelection"_s);
  askRange << 0;
  QDBusMessage askRun = method(object, kText, u"GetAttributeRun"_s);
  askRun << 0 << false;
  return BlockQuestions{send(bus, askText),
                        send(bus, property(object, kText, u"CharacterCount"_s)),
                        send(bus, property(object, kText, u"CaretOffset"_s)),
                        send(bus, method(object, kText, u"GetNSelections"_s)),
                        send(bus, askRange),
                        send(bus, method(object, kAccessible, u"GetAttributes"_s)),
                        send(bus, askRun),
                        send(bus, method(object, kAccessible, u"GetChildren"_s))};
}

// Every question about one level of objects goes out at once.
QCoro::Task<std::optional<BlockRead>> readBlocks(QDBusConnection bus, Object field) {
  QList<AtSpiBlocks::Node> nodes;
  QList<Object> objects;
  QList<AtSpiText> texts;
  QList<int> level;
  level.append(0);
  objects.append(field);
  nodes.append(AtSpiBlocks::Node());
  texts.append(AtSpiText(QString(), 0));
  while (!level.isEmpty()) {
    QList<BlockQuestions> asked;
    for (const int index : level)
      asked.append(askAboutBlock(bus, objects[index]));
    QList<int> next;
    for (qsizetype i = 0; i < level.size(); ++i) {
      const int index = level[i];
      const BlockQuestions questions = asked[i];
      const QDBusMessage text = co_await answer(questions.text);
      const QDBusMessage count = co_await answer(questions.count);
      const QDBusMessage caret = co_await answer(questions.caret);
      const QDBusMessage selections = co_await answer(questions.selections);
      const QDBusMessage range = co_await answer(questions.range);
      const QDBusMessage attributes = co_await answer(questions.attributes);
      const QDBusMessage run = co_await answer(questions.run);
      const QDBusMessage children = co_await answer(questions.children);
      if (!answered(text) || !answered(count) || !answered(caret) || !answered(selections) ||
          !answered(attributes)) {
        co_return std::nullopt;
      }
      const AtSpiText given(text.arguments().at(0).toString(),
                            unwrap(count.arguments().at(0)).toInt());
      texts[index] = given;
      AtSpiBlocks::Node& node = nodes[index];
      node.text = given.text();
      const int caretOffset = unwrap(caret.arguments().at(0)).toInt();
      node.caret = caretOffset < 0 ? -1 : given.toUtf16(caretOffset);
      if (selections.arguments().at(0).toInt() > 0) {
        if (!answered(range, 2)) co_return std::nullopt;
        node.selection = std::pair(given.toUtf16(range.arguments().at(0).toInt()),
                                   given.toUtf16(range.arguments().at(1).toInt()));
      }
      const auto attributeMap = qdbus_cast<QMap<QString, QString>>(attributes.arguments().at(0));
      node.block = index == 0 || !attributeMap.value(u"display"_s).startsWith(u"inline"_s);
      // A list item's bullet is text the browser made, marked so.
      if (answered(run, 3) && run.arguments().at(1).toInt() == 0) {
        const auto runAttributes = qdbus_cast<QMap<QString, QString>>(run.arguments().at(0));
        if (runAttributes.value(u"auto-generated"_s) == u"true"_s) {
          node.generated = given.toUtf16(run.arguments().at(2).toInt());
        }
      }
      const QList<Object> found = velto::objects(children);
      for (const Object& child : found) {
        if (nodes.size() >= kBlockBudget) co_return std::nullopt;
        nodes[index].children.append(static_cast<int>(nodes.size()));
        AtSpiBlocks::Node added;
        added.depth = nodes[index].depth + 1;
        next.append(static_cast<int>(nodes.size()));
        nodes.append(added);
        objects.append(child);
        texts.append(AtSpiText(QString(), 0));
      }
    }
    level = next;
  }
  co_return blockRead(nodes, objects, texts);
}

std::optional<AccessibleFieldState> blockState(const std::optional<BlockRead>& read) {
  if (!read || !read->blocks.valid() || !read->blocks.selectionInOneObject()) return std::nullopt;
  return AccessibleFieldState{read->blocks.text(), read->blocks.caret(), read->blocks.selection()};
}

// Plain functions: a coroutine's body takes no braced initializer.
TextRange rangeOf(qsizetype caret, std::optional<TextRange> selection) {
  return selection.value_or(TextRange{caret, 0});
}

AccessibleFieldState stateOf(const QString& text, qsizetype caret,
                             std::optional<TextRange> selection) {
  return AccessibleFieldState{text, caret, selection};
}

// In the one object that has the caret, or both ends of the selection (the last offset given
// is Firefox's caret), then read until the field shows it.
QCoro::Task<bool> selectInBlocks(QDBusConnection bus, Object field, qsizetype caret,
                                 std::optional<TextRange> selection) {
  const std::optional<BlockRead> before = co_await readBlocks(bus, field);
  if (!before || !before->blocks.valid()) co_return false;
  const TextRange wanted = rangeOf(caret, selection);
  const auto place = before->blocks.placeOf(wanted);
  if (!place) co_return false;
  const int index = place->first.node;
  const Object& object = before->objects[index];
  const AtSpiText& text = before->texts[index];
  const int start = text.fromUtf16(place->first.offset);
  const int end = text.fromUtf16(place->second.offset);
  if (selection) {
    const bool caretAtStart = caret == selection->location;
    const int selections = before->blocks.hasSelection(index) ? 1 : 0;
    const int anchor = caretAtStart ? end : start;
    const int focus = caretAtStart ? start : end;
    co_await setSelection(bus, object, selections, anchor, focus);
  } else {
    co_await setCaret(bus, object, start);
  }
  const AccessibleFieldState expected = stateOf(before->blocks.text(), caret, selection);
  QElapsedTimer waited;
  waited.start();
  while (true) {
    const std::optional<BlockRead> after = co_await readBlocks(bus, field);
    const auto state = blockState(after);
    if (state && *state == expected) co_return true;
    if (waited.elapsed() >= kSettleMs) co_return false;
    co_await QCoro::sleepFor(kSettlePoll);
  }
}

}  // namespace

AtSpiBus::AtSpiBus(QDBusConnection sessionBus) : session_(std::move(sessionBus)) {}

AtSpiBus::~AtSpiBus() {
  if (bus_) QDBusConnection::disconnectFromBus(busName_);
}

QCoro::Task<std::optional<bool>> AtSpiBus::isEnabled() {
  if (!session_.isConnected()) co_return std::nullopt;
  const Object launcher{kLauncher, kLauncherPath};
  const QDBusMessage ask = property(launcher, kStatus, u"IsEnabled"_s);
  const QDBusMessage reply = co_await call(session_, ask);
  if (!answered(reply)) co_return std::nullopt;
  co_return unwrap(reply.arguments().at(0)).toBool();
}

QCoro::Task<bool> AtSpiBus::enable() {
  if (!session_.isConnected()) co_return false;
  const Object launcher{kLauncher, kLauncherPath};
  QDBusMessage set = method(launcher, kProperties, u"Set"_s);
  set << kStatus << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(true));
  const QDBusMessage reply = co_await call(session_, set);
  const bool taken = reply.type() == QDBusMessage::ReplyMessage;
  Log::write(taken ? u"✅ AtSpiBus: Applications are asked to expose their fields"_s
                   : u"🔴 AtSpiBus: The accessibility bus refused to be enabled: "_s +
                         reply.errorMessage());
  co_return taken;
}

// The connection is returned as a copy: a member given to co_return is moved from (QCoro 0.8),
// which left no connection for the next call.
QCoro::Task<std::optional<QDBusConnection>> AtSpiBus::connection() {
  if (bus_ && bus_->isConnected()) co_return std::optional<QDBusConnection>(*bus_);
  if (bus_) {
    QDBusConnection::disconnectFromBus(busName_);
    bus_.reset();
    processes_.clear();
    fields_.clear();
  }
  if (!session_.isConnected()) co_return std::nullopt;
  const QDBusMessage ask =
      QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kLauncher, u"GetAddress"_s);
  const QDBusMessage reply = co_await call(session_, ask);
  if (!answered(reply)) co_return std::nullopt;
  static int connections = 0;
  busName_ = u"velto-accessibility-%1"_s.arg(++connections);
  QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().at(0).toString(), busName_);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(busName_);
    co_return std::nullopt;
  }
  bus_ = bus;
  co_return bus;
}

// The field found last for the process is asked first: one question where it still has the
// focus, instead of a search (a walk in Qt applications).
QCoro::Task<std::optional<AccessibleField>> AtSpiBus::focusedField(qint64 pid) {
  const std::optional<QDBusConnection> connected = co_await connection();
  if (!connected || pid <= 0) co_return std::nullopt;
  const QDBusConnection bus = *connected;
  if (fields_.contains(pid)) {
    AccessibleField field = fields_.value(pid);
    const Object object{field.service, field.path};
    const FieldLook look = co_await lookAt(bus, object, false);
    if (look.kind != FieldKind::none) {
      // Asked each time: a browser tells what its field is only once the page has settled.
      field.editable = look.kind == FieldKind::editable;
      field.plainText = look.plainText;
      field.webRich = look.webRich;
      field.blocksOnBus = look.blocksOnBus;
      fields_.insert(pid, field);
      co_return field;
    }
    fields_.remove(pid);
  }
  const QStringList applications = co_await applicationsOf(bus, pid);
  for (const QString& service : applications) {
    const Object application{service, kRoot};
    // The active window first: the one the keyboard is in.
    const QList<Object> windows = co_await childrenOf(bus, application);
    const QList<QList<uint>> windowStates = co_await statesOf(bus, windows);
    QList<Object> ordered;
    for (qsizetype i = 0; i < windows.size(); ++i) {
      if (has(windowStates[i], kActive)) {
        ordered.prepend(windows[i]);
      } else if (has(windowStates[i], kShowing)) {
        ordered.append(windows[i]);
      }
    }
    for (const Object& window : ordered) {
      std::optional<Found> found;
      bool focusBelowNothing = false;
      const std::optional<QList<Object>> matches = co_await matchFocused(bus, window);
      if (matches) {
        for (const Object& match : *matches) {
          const FieldLook look = co_await lookAt(bus, match);
          if (look.kind != FieldKind::none) {
            found = Found{match, look};
            break;
          }
        }
        // The focus on an object with nothing below it that takes no text (AbiWord's page, which
        // it draws itself): no field is below it, and the walk, a round trip to the application
        // after another for every showing object (a hundred in AbiWord's window), is left out.
        if (!found && !matches->isEmpty()) {
          const Object deepest = matches->last();
          focusBelowNothing = co_await hasNoChildren(bus, deepest);
        }
      }
      // Chromium builds a page's objects only once they are asked for by their parents: where
      // Collection found no field, the window is walked down.
      if (!found && !focusBelowNothing) found = co_await walkToFocused(bus, window);
      if (!found) continue;
      AccessibleField field{found->object.service, found->object.path};
      field.editable = found->look.kind == FieldKind::editable;
      field.plainText = found->look.plainText;
      field.webRich = found->look.webRich;
      field.blocksOnBus = found->look.blocksOnBus;
      fields_.insert(pid, field);
      co_return field;
    }
  }
  co_return std::nullopt;
}

QCoro::Task<QStringList> AtSpiBus::applicationsOf(QDBusConnection bus, qint64 pid) {
  QStringList found;
  const Object registry{kRegistry, kRoot};
  const QList<Object> applications = co_await childrenOf(bus, registry);
  for (const Object& application : applications) {
    if (!processes_.contains(application.service)) {
      QDBusMessage ask = QDBusMessage::createMethodCall(
          u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
          u"GetConnectionUnixProcessID"_s);
      ask << application.service;
      const QDBusMessage reply = co_await call(bus, ask);
      if (!answered(reply)) continue;
      processes_.insert(application.service, reply.arguments().at(0).toLongLong());
    }
    if (processes_.value(application.service) == pid) found.append(application.service);
  }
  co_return found;
}

QCoro::Task<std::optional<QString>> AtSpiBus::toolkitOf(qint64 pid) {
  std::optional<QString> toolkit;
  const std::optional<QDBusConnection> connected = co_await connection();
  if (!connected || pid <= 0) co_return toolkit;
  const QDBusConnection bus = *connected;
  const QStringList applications = co_await applicationsOf(bus, pid);
  for (const QString& service : applications) {
    const Object application{service, kRoot};
    const QDBusMessage ask = property(application, kApplication, u"ToolkitName"_s);
    const QDBusMessage reply = co_await call(bus, ask);
    if (!answered(reply)) continue;
    toolkit = unwrap(reply.arguments().at(0)).toString();
    co_return toolkit;
  }
  co_return toolkit;
}

// Only the active window is asked, and only a focused object that is plainly a control counts:
// an application that draws its text itself (a word processor's page, a canvas) may show its
// focus on an object of another kind, and is still read with the marker.
QCoro::Task<std::optional<QString>> AtSpiBus::focusedControl(qint64 pid) {
  std::optional<QString> control;
  const std::optional<QDBusConnection> connected = co_await connection();
  if (!connected || pid <= 0) co_return control;
  const QDBusConnection bus = *connected;
  const QStringList applications = co_await applicationsOf(bus, pid);
  for (const QString& service : applications) {
    const Object application{service, kRoot};
    const QList<Object> windows = co_await childrenOf(bus, application);
    const QList<QList<uint>> windowStates = co_await statesOf(bus, windows);
    for (qsizetype i = 0; i < windows.size(); ++i) {
      if (!has(windowStates[i], kActive)) continue;
      const Object window = windows[i];
      const QList<Object> focused = co_await focusedObjects(bus, window);
      for (const Object& object : focused) {
        const FieldLook look = co_await lookAt(bus, object);
        // A field among them: the bus road reads it.
        if (look.kind != FieldKind::none) co_return std::nullopt;
      }
      if (focused.isEmpty()) co_return control;
      // The deepest focused object is the one with the keys (Qt marks its ancestors focused too).
      const Object& last = focused.last();
      const QDBusMessage askRole = method(last, kAccessible, u"GetRole"_s);
      const QDBusMessage role = co_await call(bus, askRole);
      if (!answered(role) || !takesNoText(role.arguments().at(0).toUInt())) co_return control;
      const QDBusMessage askName = method(last, kAccessible, u"GetRoleName"_s);
      const QDBusMessage name = co_await call(bus, askName);
      control = answered(name) ? name.arguments().at(0).toString() : u"control"_s;
      co_return control;
    }
  }
  co_return control;
}

QCoro::Task<std::optional<AccessibleFieldState>> AtSpiBus::read(AccessibleField field) {
  const std::optional<QDBusConnection> connected = co_await connection();
  if (!connected) co_return std::nullopt;
  const Object object{field.service, field.path};
  if (field.blocksOnBus) {
    // A selection across blocks is not given: it could not be told exactly nor put back.
    const std::optional<BlockRead> blocks = co_await readBlocks(*connected, object);
    co_return blockState(blocks);
  }
  const QDBusConnection bus = *connected;
  RawState raw = co_await readRaw(bus, object);
  if (!field.plainText || !mayEndWithLaidOutBreak(raw)) co_return fieldState(raw);
  const bool chromium = co_await isChromium(bus, field.service);
  if (!chromium) co_return fieldState(raw);
  const std::optional<AccessibleFieldState> before = fieldState(raw);
  const std::optional<bool> taken = co_await endTakesCaret(bus, object, raw);
  const qsizetype caret = before->caret;
  const std::optional<TextRange> selection = before->selection;
  const bool putBack = co_await select(field, caret, selection);
  if (!putBack) Log::write(u"⚠️ AtSpiBus: Could not put the text area's caret back"_s);
  if (!taken) co_return std::nullopt;
  if (!*taken) {
    const QString text = raw.text->text().chopped(1);
    raw.text = AtSpiText(text, raw.characterCount - 1);
  }
  co_return fieldState(raw);
}

// Where the application lets the last offset of a selection be its caret (GTK, Firefox), the
// selection is set from the far end to the caret; elsewhere (Qt) the caret is moved after it,
// and where moving the caret drops the selection it is set once more, the caret then at its
// other end. Browsers apply a change on a later turn, so the field is read until it shows it.
QCoro::Task<bool> AtSpiBus::select(AccessibleField field, qsizetype caret,
                                   std::optional<TextRange> selection) {
  const std::optional<QDBusConnection> connected = co_await connection();
  if (!connected) co_return false;
  const QDBusConnection bus = *connected;
  const Object object{field.service, field.path};
  if (field.blocksOnBus) co_return co_await selectInBlocks(bus, object, caret, selection);
  const RawState before = co_await readRaw(bus, object);
  if (!before.text) co_return false;
  const AtSpiText& text = *before.text;
  const int at = text.fromUtf16(caret);
  if (!selection) {
    // Both go out together; the application handles them in order.
    std::optional<QDBusPendingCall> removed;
    if (before.selections > 0) removed = sendRemoveSelection(bus, object);
    const QDBusPendingCall moved = sendSetCaret(bus, object, at);
    if (removed) co_await answer(*removed);
    co_await answer(moved);
    const Shows placed = [caret](const AccessibleFieldState& state) {
      return state.caret == caret && !state.selection;
    };
    const RawState after = co_await settle(bus, object, placed);
    const auto state = fieldState(after);
    co_return state&& placed(*state);
  }
  const int start = text.fromUtf16(selection->location);
  const int end = text.fromUtf16(selection->location + selection->length);
  const int anchor = at == start ? end : start;
  co_await setSelection(bus, object, before.selections, anchor, at);
  const TextRange wanted = *selection;
  const Shows selected = [wanted](const AccessibleFieldState& state) {
    return state.selection == wanted;
  };
  const Shows caretPlaced = [caret](const AccessibleFieldState& state) {
    return state.caret == caret;
  };
  RawState after = co_await settle(bus, object, selected);
  auto state = fieldState(after);
  if (state && selected(*state) && state->caret != caret) {
    co_await setCaret(bus, object, at);
    after = co_await settle(bus, object, caretPlaced);
    state = fieldState(after);
    if (state && !selected(*state)) {
      co_await setSelection(bus, object, after.selections, start, end);
      after = co_await settle(bus, object, selected);
      state = fieldState(after);
    }
  }
  co_return state&& selected(*state);
}

}  // namespace velto
