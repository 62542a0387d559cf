// The workspace page itself, driven in the real web engine (offscreen) through the real bridge,
// methods and managers against the stand-in, with a user signed in and a seeded library.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Artifacts.h"
#include "BridgeMethodsFixture.h"
#include "ServiceGate.h"
#include "TestSupport.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/LibraryManager.h"
#include "data/VeltoHistoryManager.h"
#include "data/VoiceManager.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "service/BackendAPIError.h"
#include "service/CompletionStream.h"
#include "service/UsageManager.h"
#include "ui/Palette.h"
#include "workspace/BridgeMethods.h"
#include "workspace/LogLines.h"
#include "workspace/PageRecords.h"
#include "workspace/UnsavedChangesDialog.h"
#include "workspace/WebEngineModule.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"
#include "workspace/WorkspacePageView.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

class NoWindows final : public WindowOpener {
 public:
  void open(const QString&) override {}
};

// Each menu that shows, as "Cut (off)|Copy|-|Select All" (mnemonics left out); the last one
// is kept to act on.
class MenuRecorder final : public QObject {
 public:
  MenuRecorder() { qApp->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && event->type() == QEvent::Show) {
      QStringList items;
      for (const QAction* action : menu->actions()) {
        const QString text = action->text().remove(u'&');
        items.append(action->isSeparator() ? u"-"_s
                                           : text + (action->isEnabled() ? u""_s : u" (off)"_s));
      }
      shown.append(items.join(u'|'));
      last = menu;
    }
    return false;
  }

  // Chooses the item of the menu shown last: the menu goes, then the item acts, as on a click.
  void choose(const QString& text) {
    ASSERT_TRUE(last);
    for (QAction* action : last->actions()) {
      if (action->text().remove(u'&') == text) {
        last->close();
        action->trigger();
        return;
      }
    }
    FAIL() << "no item " << text.toStdString();
  }

  QStringList shown;
  QPointer<QMenu> last;
};

QString compactJson(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class WorkspacePageTest : public test::BridgeMethodsFixture {
 protected:
  // Signs in a user with this seed (the members of their entry, R"("folders":[...])") and shows
  // the workspace at the given size; waits until the page's library has loaded.
  void launch(const std::string& userData, QSize size = {1100, 680}) {
    seedUser(userData, "Wren Writer");
    standIn.setUsage(userId, {.remaining = 375, .quota = 500, .currentUsage = 125});
    ASSERT_NO_FATAL_FAILURE(signInWithMethods());
    // The page's Sign out as the program makes it: the workspace saves first.
    methods = std::make_unique<BridgeMethods>(
        BridgeMethodServices{*account, *usage, *history, *voices, *library, browser, notifications,
                             [this] { return signOutAfterSaving(); }});
    const auto factory = module.factory();
    ASSERT_TRUE(factory) << factory.error().description().toStdString();

    WorkspaceServices services{
        appearance, notifications, browser, {*voices, backend.get(), usage.get()}};
    services.installMethods = [this](BridgeDispatcher& bridge) { methods->install(bridge); };
    view = std::make_unique<WorkspacePageView>(
        [factory] { return Result<WebPageFactory*>(*factory); }, services, windows);
    const qsizetype loaded = log.entries().count(workspace_log::pageLoaded());
    view->resize(size);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The engine starts on the turn after the view's first frame; this view's page loads then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.entries().count(workspace_log::pageLoaded()) > loaded; }, 20000));
    ASSERT_NE(view->webViewStore(), nullptr);
  }

  void TearDown() override {
    view.reset();
    BridgeMethodsFixture::TearDown();
  }

  QCoro::Task<Result<>> signOutAfterSaving() {
    const bool goOn = co_await view->saveBeforeLeaving(LeaveReason::signOut);
    if (!goOn) co_return Result<>();
    const Result<> signedOut = co_await account->signOut();
    co_return signedOut;
  }

  // Starts the view's save before leaving; the answer lands in the returned value.
  std::shared_ptr<std::optional<bool>> startLeaving(LeaveReason reason) {
    auto answer = std::make_shared<std::optional<bool>>();
    leaving.push_back(
        view->saveBeforeLeaving(reason).then([answer](bool goOn) { *answer = goOn; }));
    return answer;
  }

  static UnsavedChangesDialog* unsavedDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<UnsavedChangesDialog*>(widget); dialog && dialog->isVisible())
        return dialog;
    }
    return nullptr;
  }

  static QString buttonsOf(QWidget* dialog) {
    QStringList names;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
      names.append(button->text());
    return names.join(u'|');
  }

  static void pressButton(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == text) {
        button->click();
        return;
      }
    }
    FAIL() << "no button " << text.toStdString();
  }

  // Opens the document and types into it; the test goes on at once, well within the 1 s the
  // editor waits before it saves.
  void typeInto(const QString& id, const QString& keys) {
    click(u".document-row[data-row=\"%1\"]"_s.arg(id));
    ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content')?.isContentEditable"_s));
    focus(u".editor-content"_s);
    type(keys);
    ASSERT_TRUE(waitFor(
        u"document.querySelector('.editor-content').textContent.includes(%1)"_s.arg(quoted(keys))));
  }

  // Opens the draft "b-formal" and gives it a name and a tone by keys, as a user fills it in;
  // "Save changes" is enabled then, and the test goes on without pressing it.
  void fillDraft(const QString& name, const QString& tone) {
    openTab(u"voices"_s);
    const QString row = u"[aria-label=Drafts] [data-row=\"b-formal\"]"_s;
    ASSERT_TRUE(waitFor(u"document.querySelector(%1)"_s.arg(quoted(row))));
    click(row);
    ASSERT_TRUE(waitFor(
        u"document.querySelector('[aria-label=Drafts] .selected')?.dataset.row === 'b-formal' && "
        "document.getElementById('voice-name')"_s));
    for (const auto& [input, keys] : {std::pair{u"#voice-name"_s, name},
                                      std::pair{u".fields .field:nth-child(2) input"_s, tone}}) {
      evaluate(u"const input = document.querySelector(%1); input.focus(); input.select();"_s.arg(
          quoted(input)));
      type(keys);
      ASSERT_TRUE(
          waitFor(u"document.querySelector(%1).value === %2"_s.arg(quoted(input), quoted(keys))));
    }
    ASSERT_TRUE(waitFor(u"!document.querySelector('.detail-actions .primary').disabled"_s));
  }

  // The text of the document as the stand-in holds it.
  QString storedText(const QString& id) {
    const auto stored = storedDocument(id);
    return stored ? compactJson(stored->value(u"contentJson"_s).toObject()) : u"(none)"_s;
  }

  WebPage& page() { return view->webViewStore()->webView(); }
  QWidget* surface() { return page().widget()->focusProxy(); }

  // The value of the function body in the page.
  QVariant evaluate(const QString& body) {
    auto result = std::make_shared<std::optional<WebScriptResult>>();
    page().runScript(body, [result](const WebScriptResult& answer) { *result = answer; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 10000)) << "no answer";
    if (!result->has_value()) return {};
    EXPECT_TRUE((*result)->ok()) << (*result)->error.value_or(QString()).toStdString();
    return (*result)->value;
  }

  // Waits until the expression is true in the page (one that throws is not yet true).
  bool waitFor(const QString& expression, int timeoutMs = 15000) {
    return QTest::qWaitFor(
        [&] {
          return evaluate(u"try { return Boolean("_s + expression +
                          u"); } catch { return false; }"_s)
              .toBool();
        },
        timeoutMs);
  }

  // Makes the page's modules reachable as window.__modules.{bridge, content}.
  void loadModules() {
    evaluate(
        u"const script = document.createElement('script');\n"
        "script.type = 'module';\n"
        "script.src = 'bare/modules.js';\n"
        "document.head.append(script);"_s);
    ASSERT_TRUE(waitFor(u"window.__modules"_s));
  }

  QString text(const QString& selector) {
    return evaluate(
               u"const found = document.querySelector(%1);\n"
               "return found ? found.textContent : '(none)';"_s.arg(quoted(selector)))
        .toString();
  }

  // The texts of the elements the selector finds, joined by "|".
  QString texts(const QString& selector) {
    return evaluate(
               u"return [...document.querySelectorAll(%1)].map((e) => e.textContent).join('|');"_s
                   .arg(quoted(selector)))
        .toString();
  }

  static QString quoted(const QString& text) {
    QJsonArray wrapper{text};
    const QString json = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    return json.mid(1, json.size() - 2);
  }

  void click(const QString& selector) {
    evaluate(u"document.querySelector(%1).click();"_s.arg(quoted(selector)));
  }

  // Keys go to the page's element that has the focus, as typed.
  void focus(const QString& selector) {
    evaluate(u"document.querySelector(%1).focus();"_s.arg(quoted(selector)));
  }
  void press(Qt::Key key) { QTest::keyClick(surface(), key); }
  void type(const QString& keys) { QTest::keyClicks(surface(), keys); }
  QString focused() {
    return evaluate(
               u"const e = document.activeElement;\n"
               "return e ? (e.dataset.row ?? e.textContent ?? e.tagName) : '';"_s)
        .toString();
  }

  // Presses and releases the right button over the middle of the element, as the mouse does.
  void rightClick(const QString& selector) {
    const QVariantList middle =
        evaluate(
            u"const box = document.querySelector(%1).getBoundingClientRect();\n"
            "return [box.x + box.width / 2, box.y + box.height / 2];"_s.arg(quoted(selector)))
            .toList();
    ASSERT_EQ(middle.size(), 2);
    QTest::mouseClick(surface(), Qt::RightButton, {},
                      QPoint(int(middle[0].toDouble()), int(middle[1].toDouble())));
  }

  // Selects the text of the element the selector finds, as a drag of the mouse would.
  void selectText(const QString& selector) {
    evaluate(
        u"const range = document.createRange();\n"
        "range.selectNodeContents(document.querySelector(%1));\n"
        "getSelection().removeAllRanges(); getSelection().addRange(range);"_s.arg(
            quoted(selector)));
  }

  void openTab(const QString& name) {
    click(u"[data-tab=\"%1\"]"_s.arg(name));
    ASSERT_TRUE(waitFor(u"!document.getElementById('panel-%1').hidden"_s.arg(name)));
  }

  // The folders as the stand-in now holds them, "name|name".
  QString storedFolders() {
    LibraryManager probe(*backend, *account);
    test::await(probe.loadFolders());
    QStringList names;
    for (const Folder& folder : probe.folders())
      names.append(folder.name);
    return names.join(u'|');
  }

  std::optional<QJsonObject> storedDocument(const QString& id) {
    LibraryManager probe(*backend, *account);
    const auto document = test::await(probe.getDocument(id));
    if (!document) return std::nullopt;
    return documentToDictionary(*document);
  }

  // The page's timers of 2 s to a minute (a failed save's retries) wait until __runHeld() runs
  // them (window.__held() counts them; window.__heldDelays lists each one's delay); shorter and
  // longer ones (the editor's 1 s, the bridge's 90 s) run as they are.
  void holdPageTimers() {
    evaluate(
        uR"(
    const held = new Map();
    let lastId = 1e9;
    const realSet = window.setTimeout.bind(window);
    const realClear = window.clearTimeout.bind(window);
    window.__heldDelays = [];
    window.setTimeout = (fn, ms, ...args) => {
      if (!(ms >= 2000 && ms <= 60000)) return realSet(fn, ms, ...args);
      held.set(++lastId, fn);
      window.__heldDelays.push(ms);
      return lastId;
    };
    window.clearTimeout = (id) => { if (!held.delete(id)) realClear(id); };
    window.__held = () => held.size;
    window.__runHeld = () => {
      const due = [...held.values()];
      held.clear();
      due.forEach((fn) => fn());
    };)"_s);
  }

  void screenshot(const QString& name) { test::saveArtifact(view->grab().toImage(), name); }
  // The page as it is, drawn light and dark ("<name>-light", "<name>-dark"), left light.
  void screenshotBothAppearances(const QString& name) {
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
      appearance.setAppearance(look);
      const QString theme = look == Appearance::dark ? u"dark"_s : u"light"_s;
      ASSERT_TRUE(waitFor(u"document.documentElement.dataset.theme === '%1'"_s.arg(theme)));
      waitForFrames();
      screenshot(name + u"-"_s + theme);
    }
    appearance.setAppearance(Appearance::light);
  }

  // Waits until the page has drawn two frames since now (after a change of appearance, say), so
  // a picture shows the change.
  void waitForFrames() {
    evaluate(
        u"window.__framed = false;\n"
        "requestAnimationFrame(() => requestAnimationFrame(() => { window.__framed = true; }));"_s);
    ASSERT_TRUE(waitFor(u"window.__framed"_s));
  }

  WebEngineModule module{{QStringLiteral(VELTO_WEBENGINE_MODULE_FILE)}};
  SimAppearanceMonitor appearance{Appearance::light};
  NoWindows windows;
  std::unique_ptr<WorkspacePageView> view;
  // The continuations of startLeaving, kept until they have run.
  std::vector<QCoro::Task<>> leaving;
};

const std::string kLibrary =
    R"("folders":[{"id":"f-work","name":"Work"}],
       "documents":[
         {"id":"d-plan","folder_id":"f-work","updated_at":"2025-03-01T10:00:00.000000Z",
          "content_json":{"type":"doc","content":[
            {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Launch plan"}]},
            {"type":"paragraph","content":[{"type":"text","text":"Ship it "},
              {"type":"text","text":"soon","marks":[{"type":"bold"}]}]},
            {"type":"bulletList","content":[
              {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Write"}]}]},
              {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Edit"}]}]}]}]}},
         {"id":"d-table","updated_at":"2025-02-01T10:00:00.000000Z",
          "content_json":{"type":"doc","content":[
            {"type":"paragraph","content":[{"type":"text","text":"Budget "},
              {"type":"text","text":"sheet","marks":[{"type":"link","attrs":{"href":"https://example.com/budget"}}]}]},
            {"type":"table","content":[{"type":"tableRow","content":[
              {"type":"tableCell","content":[{"type":"paragraph","content":[{"type":"text","text":"Rent"}]}]},
              {"type":"tableCell","content":[{"type":"paragraph","content":[{"type":"text","text":"900"}]}]}]}]}]}},
         {"id":"d-script","updated_at":"2025-01-01T10:00:00.000000Z",
          "content_json":{"type":"doc","content":[{"type":"paragraph","content":[
            {"type":"text","text":"<img src=x onerror=\"window.__pwned=1\">"}]}]}}])";

const std::string kDraft =
    R"("voice_builders":[{"id":"b-formal","raw_data":{"formality":2,"tone":"plain"}}])";

TEST_F(WorkspacePageTest, FoldersByKeyboardOnly) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.folder-list [data-row]').length === 2"_s));

  // New folder "Drafts".
  focus(u".folders-pane .pane-footer .button"_s);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor(u"document.activeElement.classList.contains('row-input')"_s));
  type(u"Drafts"_s);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.folder-list [data-row]').length === 3"_s));
  EXPECT_EQ(texts(u".folder-list .row-title"_s), u"All documents|Work|Drafts"_s);
  EXPECT_EQ(storedFolders(), u"Work|Drafts"_s);
  ASSERT_TRUE(waitFor(u"document.activeElement.textContent === 'Drafts'"_s))
      << focused().toStdString();

  // F2 renames it to "Notes".
  press(Qt::Key_F2);
  ASSERT_TRUE(waitFor(u"document.activeElement.classList.contains('row-input')"_s));
  type(u"Notes"_s);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor(u"document.activeElement.textContent === 'Notes'"_s))
      << focused().toStdString();
  EXPECT_EQ(texts(u".folder-list .row-title"_s), u"All documents|Work|Notes"_s);
  EXPECT_EQ(storedFolders(), u"Work|Notes"_s);

  // Delete asks; Escape keeps the folder and gives the focus back.
  press(Qt::Key_Delete);
  ASSERT_TRUE(waitFor(u"document.querySelector('dialog[open]')"_s));
  EXPECT_EQ(text(u"dialog h2"_s), u"Delete “Notes”?"_s);
  EXPECT_EQ(text(u"dialog p"_s), u"Its documents move to All documents."_s);
  press(Qt::Key_Escape);
  ASSERT_TRUE(waitFor(u"!document.querySelector('dialog')"_s));
  EXPECT_EQ(
      focused(),
      evaluate(
          u"return document.querySelector('.folder-list [data-row]:last-child').dataset.row;"_s)
          .toString());
  EXPECT_EQ(storedFolders(), u"Work|Notes"_s);

  // Delete, Tab to the dialog's Delete, Enter.
  press(Qt::Key_Delete);
  ASSERT_TRUE(waitFor(u"document.querySelector('dialog[open]')"_s));
  screenshot(u"workspace-folder-dialog-light"_s);
  press(Qt::Key_Tab);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.folder-list [data-row]').length === 2"_s));
  EXPECT_EQ(storedFolders(), u"Work"_s);
  // The arrows move among the rows.
  ASSERT_TRUE(waitFor(u"document.activeElement.dataset.row === 'all'"_s))
      << focused().toStdString();
  press(Qt::Key_Down);
  // The page takes keys on its own turn: the focus moves a moment after the press.
  EXPECT_TRUE(waitFor(u"document.activeElement.dataset.row === 'f-work'"_s))
      << focused().toStdString();
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 1"_s));
  EXPECT_EQ(text(u".documents-pane h2"_s), u"Work"_s);
}

TEST_F(WorkspacePageTest, ANewDocumentIsSavedAndReopens) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  click(u".documents-pane .pane-header .button"_s);
  ASSERT_TRUE(waitFor(u"document.activeElement.classList.contains('editor-content')"_s));
  const QString id =
      evaluate(u"return document.querySelector('.document-row.selected').dataset.row;"_s)
          .toString();
  type(u"Hello world"_s);
  QTest::keyClick(surface(), Qt::Key_B, Qt::ControlModifier);
  type(u"!"_s);
  ASSERT_TRUE(
      waitFor(u"document.querySelector('.editor-content').textContent === 'Hello world!'"_s));
  ASSERT_TRUE(waitFor(u"document.querySelector('.save-status').textContent === 'Saved'"_s));
  screenshot(u"workspace-library-light"_s);

  const auto stored = storedDocument(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value(u"name"_s).toString(), u"Hello world"_s);
  EXPECT_EQ(
      compactJson(stored->value(u"contentJson"_s).toObject()),
      uR"({"content":[{"content":[{"text":"Hello world","type":"text"},)"
      uR"({"marks":[{"type":"bold"}],"text":"!","type":"text"}],"type":"paragraph"}],"type":"doc"})"_s);
  EXPECT_EQ(text(u".document-row.selected .row-title"_s), u"Hello world"_s);

  // Opened again, and left unchanged: the same text, and no save.
  click(u".document-row[data-row=\"d-plan\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-title').textContent === 'Launch plan'"_s));
  const size_t patches = standIn.requests().size();
  click(u".document-row[data-row=\"%1\"]"_s.arg(id));
  ASSERT_TRUE(
      waitFor(u"document.querySelector('.editor-content').textContent === 'Hello world!'"_s));
  EXPECT_EQ(text(u".editor-content strong"_s), u"!"_s);
  openTab(u"history"_s);
  openTab(u"library"_s);
  size_t saves = 0;
  const auto requests = standIn.requests();
  for (size_t i = patches; i < requests.size(); ++i)
    saves += requests[i].method == "PATCH" ? 1 : 0;
  EXPECT_EQ(saves, 0u);

  // Deleted from the editor, after the question.
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-title')?.textContent === 'Hello world'"_s));
  click(u".editor-actions .danger-text"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('dialog[open]')"_s));
  EXPECT_EQ(text(u"dialog h2"_s), u"Delete “Hello world”?"_s);
  press(Qt::Key_Tab);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor(u"!document.querySelector('.document-row[data-row=\"%1\"]')"_s.arg(id)));
  EXPECT_FALSE(storedDocument(id));
  EXPECT_EQ(text(u".editor-pane .state p"_s), u"Choose a document, or make a new one."_s);
}

// Under "Recent" an edited document moves to the top once saved, and the typing goes on in it.
// A document opened from the list, with a click or with Enter, takes what is typed next; one
// shown read-only gives the focus to its title, in place of the row.
TEST_F(WorkspacePageTest, AnOpenedDocumentTakesTheTyping) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  struct Case {
    const char* name;
    bool byKey;
    QString id;
    QString focusedClass;
  };
  const Case cases[] = {
      {"click", false, u"d-plan"_s, u"editor-content"_s},
      {"Enter", true, u"d-script"_s, u"editor-content"_s},
      {"read-only", false, u"d-table"_s, u"editor-title"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString row = u".document-row[data-row=\"%1\"]"_s.arg(c.id);
    if (c.byKey) {
      focus(row);
      press(Qt::Key_Return);
    } else {
      click(row);
    }
    ASSERT_TRUE(
        waitFor(u"document.querySelector(%1).classList.contains('selected')"_s.arg(quoted(row))));
    EXPECT_TRUE(
        waitFor(u"document.activeElement.classList.contains(%1)"_s.arg(quoted(c.focusedClass))))
        << focused().toStdString();
  }
  // The typing lands in the document opened with Enter, which saves it.
  click(u".document-row[data-row=\"d-plan\"]"_s);
  ASSERT_TRUE(waitFor(u"document.activeElement.classList.contains('editor-content')"_s));
  type(u"Typed "_s);
  ASSERT_TRUE(
      waitFor(u"document.querySelector('.editor-content').textContent.includes('Typed')"_s));
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedText(u"d-plan"_s).contains(u"Typed"_s); }, 15000))
      << storedText(u"d-plan"_s).toStdString();
}

TEST_F(WorkspacePageTest, AnEditMovesTheDocumentUpTheRecentList) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  const QString rows =
      u"[...document.querySelectorAll('.document-list [data-row]')].map((r) => r.dataset.row).join(' ')"_s;
  ASSERT_EQ(evaluate(u"return "_s + rows + u";"_s).toString(), u"d-plan d-table d-script"_s);
  click(u".document-row[data-row=\"d-script\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content')?.isContentEditable"_s));
  focus(u".editor-content"_s);
  type(u"Note: "_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.save-status').textContent === 'Saved'"_s));
  ASSERT_TRUE(waitFor(rows + u" === 'd-script d-plan d-table'"_s))
      << evaluate(u"return "_s + rows + u";"_s).toString().toStdString();
  EXPECT_EQ(text(u".document-row.selected .row-title"_s).left(6), u"Note: "_s);
  EXPECT_TRUE(
      evaluate(u"return document.activeElement.classList.contains('editor-content');"_s).toBool());

  // Another order is the server's, and stays as it was.
  evaluate(
      u"const order = document.querySelector('.documents-pane select');\n"
      "order.value = 'created'; order.dispatchEvent(new Event('change'));"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  const QString created = evaluate(u"return "_s + rows + u";"_s).toString();
  click(u".document-row[data-row=\"d-plan\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-title')?.textContent === 'Launch plan'"_s));
  focus(u".editor-content"_s);
  type(u"x"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.save-status').textContent === 'Saved'"_s));
  EXPECT_EQ(evaluate(u"return "_s + rows + u";"_s).toString(), created);
}

// Text pasted from other systems' files (CRLF, a lone CR) becomes paragraphs, saved with no CR.
TEST_F(WorkspacePageTest, PastedLineEndsBecomeParagraphsWithoutACarriageReturn) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  const std::pair<const char*, QString> cases[] = {
      {"CRLF", u"one\r\ntwo\r\nthree"_s},
      {"CR", u"one\rtwo\rthree"_s},
      {"mixed", u"one\r\ntwo\rthree\n"_s},
  };
  for (const auto& [name, pasted] : cases) {
    SCOPED_TRACE(name);
    click(u".documents-pane .pane-header .button"_s);
    // The new, empty document is open (not the one before it).
    ASSERT_TRUE(
        waitFor(u"document.activeElement.classList.contains('editor-content') && "
                "document.activeElement.textContent === ''"_s));
    const QString id =
        evaluate(u"return document.querySelector('.document-row.selected').dataset.row;"_s)
            .toString();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(surface(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(
        waitFor(u"document.querySelector('.editor-content').textContent.includes('three')"_s));
    ASSERT_TRUE(waitFor(u"document.querySelector('.save-status').textContent === 'Saved'"_s));
    const QString stored = storedText(id);
    EXPECT_FALSE(stored.contains(u"\\r"_s) || stored.contains(u'\r')) << stored.toStdString();
    EXPECT_TRUE(stored.startsWith(
        uR"({"content":[{"content":[{"text":"one","type":"text"}],"type":"paragraph"},)"
        uR"({"content":[{"text":"two","type":"text"}],"type":"paragraph"},)"
        uR"({"content":[{"text":"three","type":"text"}],"type":"paragraph"})"_s))
        << stored.toStdString();
  }
}

// A right-to-left paragraph (Hebrew, Arabic) runs from the right edge, a left-to-right one from
// the left, in the same document; a new paragraph after one keeps to its own direction.
TEST_F(WorkspacePageTest, EachParagraphIsAlignedByItsDirection) {
  launch(
      R"("documents":[{"id":"d-mixed","content_json":{"type":"doc","content":[
        {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"מכתב לצוות"}]},
        {"type":"paragraph","content":[{"type":"text","text":"שלום לכולם, הפגישה ביום חמישי."}]},
        {"type":"paragraph","content":[{"type":"text","text":"Meeting on Thursday."}]},
        {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph",
          "content":[{"type":"text","text":"مرحبا بكم"}]}]}]}]}}])");
  ASSERT_TRUE(waitFor(u"document.querySelector('.document-list [data-row]')"_s));
  click(u".document-row[data-row=\"d-mixed\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content h2')"_s));
  // Each block's text: its gap to the left and to the right of its block, in pixels.
  const QString sides =
      uR"(return [...document.querySelectorAll('.editor-content h2, .editor-content > p, .editor-content li')]
        .map((block) => {
          const range = document.createRange();
          range.selectNodeContents(block);
          const text = range.getBoundingClientRect();
          const box = block.getBoundingClientRect();
          const left = text.left - box.left < 1 ? 'L' : '';
          const right = box.right - text.right < 1 ? 'R' : '';
          return left + right;
        }).join(' ');)"_s;
  EXPECT_EQ(evaluate(sides).toString(), u"R R L R"_s);
  // A new paragraph typed after the English one.
  focus(u".editor-content"_s);
  evaluate(
      u"const range = document.createRange();\n"
      "range.selectNodeContents(document.querySelectorAll('.editor-content > p')[1]);\n"
      "range.collapse(false);\n"
      "getSelection().removeAllRanges(); getSelection().addRange(range);"_s);
  press(Qt::Key_Return);
  QGuiApplication::clipboard()->setText(u"תודה"_s);
  QTest::keyClick(surface(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(
      waitFor(u"document.querySelectorAll('.editor-content > p')[2]?.textContent === 'תודה'"_s));
  EXPECT_EQ(evaluate(sides).toString(), u"R R L R R"_s);
  ASSERT_NO_FATAL_FAILURE(screenshotBothAppearances(u"workspace-right-to-left"_s));
}

TEST_F(WorkspacePageTest, FormattingItCannotEditIsShownReadOnlyAndTextStaysText) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  // Markup in a document's name and text is only text.
  EXPECT_EQ(text(u".document-row[data-row=\"d-script\"] .row-title"_s),
            u"<img src=x onerror=\"window.__pwned=1\">"_s);
  click(u".document-row[data-row=\"d-script\"]"_s);
  ASSERT_TRUE(
      waitFor(u"document.querySelector('.editor-content').textContent.startsWith('<img')"_s));
  EXPECT_EQ(
      evaluate(
          u"return document.querySelectorAll('img').length + ' ' + (window.__pwned ?? 'clean');"_s)
          .toString(),
      u"0 clean"_s);

  click(u".document-row[data-row=\"d-table\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content td')"_s));
  EXPECT_EQ(
      text(u".read-only-notice"_s),
      u"This document uses formatting the workspace can't edit yet. It's shown read-only so nothing is lost."_s);
  EXPECT_EQ(evaluate(u"return document.querySelector('.editor-content').isContentEditable;"_s),
            false);
  EXPECT_TRUE(evaluate(u"return document.querySelector('.toolbar').hidden;"_s).toBool());
  screenshot(u"workspace-read-only-light"_s);
  // Typing changes nothing and nothing is sent; a link opens in the browser.
  focus(u".editor-content"_s);
  type(u"xyz"_s);
  click(u".editor-content a"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser.requestedUrls().size() == 1; }, 10000));
  EXPECT_EQ(browser.requestedUrls().value(0), QUrl(u"https://example.com/budget"_s));
  openTab(u"voices"_s);
  openTab(u"library"_s);
  test::runQueued();
  EXPECT_EQ(requestsTo("PATCH", "/api/v1/documents/d-table"), 0u);
  EXPECT_FALSE(text(u".editor-content"_s).contains(u"xyz"_s));

  // The conversion, in the page: what the editor can edit comes back equal; anything else is
  // told apart.
  loadModules();
  evaluate(
      uR"(
    window.__table = null;
    Promise.resolve(window.__modules.content).then((content) => {
      const text = (t, marks) => marks ? { type: 'text', text: t, marks: marks.map((type) => ({ type })) }
                                       : { type: 'text', text: t };
      const p = (...inline) => inline.length ? { type: 'paragraph', content: inline } : { type: 'paragraph' };
      const doc = (...blocks) => ({ type: 'doc', content: blocks });
      const item = (...blocks) => ({ type: 'listItem', content: blocks });
      const editable = [
        doc(p()),
        doc(p(text('a  b ')), p(), p(text('x'), { type: 'hardBreak' })),
        doc(p({ type: 'hardBreak' }, { type: 'hardBreak' })),
        doc({ type: 'heading', attrs: { level: 2 }, content: [text('Title', ['italic'])] },
            { type: 'heading', attrs: { level: 6 } }),
        doc(p(text('plain '), text('both', ['italic', 'bold']), text(' bold', ['bold']))),
        doc({ type: 'bulletList', content: [item(p(text('one'))), item(p()),
             item(p(text('two')), { type: 'orderedList', content: [item(p(text('inner')))] }),
             item(p(text('a')), p(text('b')))] }),
        doc({ type: 'orderedList', content: [item({ type: 'heading', attrs: { level: 3 }, content: [text('h')] })] }),
        doc(p(text('<b>not bold</b> & "quoted"'))),
      ];
      const unsupported = [
        doc({ type: 'table', content: [] }),
        doc(p(text('x', ['underline']))),
        doc(p({ type: 'text', text: 'x', marks: [{ type: 'bold', attrs: {} }] })),
        doc({ type: 'paragraph', attrs: { textAlign: 'left' } }),
        doc({ type: 'heading', attrs: { level: 7 } }),
        doc({ type: 'heading', attrs: { level: 2, id: 'h' } }),
        doc({ type: 'orderedList', attrs: { start: 3 }, content: [item(p())] }),
        doc({ type: 'bulletList', content: [] }),
        doc(p({ type: 'image', attrs: { src: 'x' } })),
        doc(p(text('two\nlines'))),
        doc(p(text(''))),
        { type: 'doc', content: [p()], meta: 1 },
        { type: 'notadoc' },
      ];
      const root = document.createElement('div');
      const failures = [];
      for (const json of editable) {
        if (!content.isEditable(json)) failures.push('not editable: ' + JSON.stringify(json));
        content.renderDocument(json, root);
        const back = content.readDocument(root);
        if (!content.sameJson(back, json)) failures.push(JSON.stringify(json) + ' -> ' + JSON.stringify(back));
      }
      for (const json of unsupported) {
        if (content.isEditable(json)) failures.push('editable: ' + JSON.stringify(json));
      }
      // What editing in the browser leaves behind reads as the editor's own nodes.
      root.innerHTML = '<div>a<b>b</b><span style="font-style: italic">c</span></div>' +
                       '<ul><li>x</li><ul><li>y</li></ul></ul>text<br><br><p>one\ntwo</p>';
      const read = JSON.stringify(content.readDocument(root));
      const expected = JSON.stringify(doc(p(text('a'), text('b', ['bold']), text('c', ['italic'])),
          { type: 'bulletList', content: [item(p(text('x')), { type: 'bulletList', content: [item(p(text('y')))] })] },
          p(text('text'), { type: 'hardBreak' }), p(text('one'), { type: 'hardBreak' }, text('two'))));
      if (read !== expected) failures.push('browser markup: ' + read);
      window.__table = failures;
    }, (error) => { window.__table = ['import failed: ' + error]; });)"_s);
  ASSERT_TRUE(waitFor(u"window.__table !== null"_s));
  EXPECT_EQ(evaluate(u"return window.__table.join('\\n');"_s).toString(), QString());
}

TEST_F(WorkspacePageTest, AFailedListShowsItsErrorAndTryAgainRecovers) {
  standIn.scriptNext("GET", "/api/v1/folders",
                     {.status = 500, .body = R"({"error":"Backend secret text"})"});
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelector('.folders-pane .state.error')"_s));
  EXPECT_EQ(text(u".folders-pane .state.error p"_s), u"Failed to load folders"_s);
  EXPECT_EQ(text(u".folders-pane .state.error button"_s), u"Try again"_s);
  screenshot(u"workspace-folders-error-light"_s);
  click(u".folders-pane .state.error button"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.folder-list [data-row]').length === 2"_s));

  // An empty folder shows its one line and its action.
  click(u".folder-list [data-row=\"f-work\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 1"_s));
  evaluate(
      u"const search = document.querySelector('input[type=search]');\n"
      "search.value = 'nothing like this';\n"
      "search.dispatchEvent(new Event('input'));"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.documents-pane .state p')"_s));
  EXPECT_EQ(text(u".documents-pane .state p"_s), u"No documents match “nothing like this”."_s);
}

// Offline is not a missing document: the page says the server is out of reach and opens the
// document on Try again.
TEST_F(WorkspacePageTest, ADocumentOpenedOfflineSaysTheServerIsOutOfReach) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  for (const Appearance look : {Appearance::light, Appearance::dark}) {
    const QString theme = look == Appearance::dark ? u"dark"_s : u"light"_s;
    appearance.setAppearance(look);
    ASSERT_TRUE(waitFor(u"document.documentElement.dataset.theme === '%1'"_s.arg(theme)));
    const QString id = look == Appearance::dark ? u"d-plan"_s : u"d-table"_s;
    standIn.scriptNext("GET", "/api/v1/documents/" + id.toStdString(), {.dropConnection = true});
    click(u".document-row[data-row=\"%1\"]"_s.arg(id));
    ASSERT_TRUE(waitFor(u"document.querySelector('.editor-pane .state.error')"_s));
    EXPECT_EQ(text(u".editor-pane .state.error p"_s), u"Velto can't reach the server."_s);
    EXPECT_EQ(text(u".editor-pane .state.error button"_s), u"Try again"_s);
    screenshot(u"workspace-document-offline-%1"_s.arg(theme));
    click(u".editor-pane .state.error button"_s);
    ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content')?.isConnected"_s));
    EXPECT_FALSE(evaluate(u"return Boolean(document.querySelector('.editor-pane .state.error'));"_s)
                     .toBool());
  }
  appearance.setAppearance(Appearance::light);
}

// The right button offers what a text field's menu offers, never the engine's own (Reload would
// throw the open document away): nothing over plain parts of the page.
TEST_F(WorkspacePageTest, TheContextMenuIsATextFieldsMenu) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  click(u".document-row[data-row=\"d-plan\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content h1')"_s));
  MenuRecorder menus;
  QGuiApplication::clipboard()->setText(u"on the clipboard"_s);

  // Plain parts of the page, then the editor: the editor's menu is the first to show.
  for (const QString& plain :
       {u".folders-pane h2"_s, u".document-row[data-row=\"d-table\"] .row-meta"_s,
        u".topbar .brand"_s}) {
    rightClick(plain);
  }
  focus(u".editor-content"_s);
  rightClick(u".editor-content p"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menus.shown.isEmpty(); }, 10000));
  EXPECT_EQ(menus.shown, QStringList{u"Cut (off)|Copy (off)|Paste|-|Select All"_s});
  ASSERT_TRUE(menus.last);
  test::saveArtifact(menus.last->grab().toImage(), u"workspace-context-menu-light"_s);
  menus.choose(u"Select All"_s);
  ASSERT_TRUE(waitFor(u"getSelection().toString().includes('Launch plan')"_s));
  EXPECT_TRUE(evaluate(u"return getSelection().toString();"_s).toString().contains(u"Edit"_s));

  // With a selection Cut and Copy apply; Copy puts it on the clipboard.
  menus.shown.clear();
  rightClick(u".editor-content p"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menus.shown.isEmpty(); }, 10000));
  EXPECT_EQ(menus.shown, QStringList{u"Cut|Copy|Paste|-|Select All"_s});
  menus.choose(u"Copy"_s);
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return QGuiApplication::clipboard()->text().contains(u"Ship it soon"_s); }, 10000))
      << QGuiApplication::clipboard()->text().toStdString();

  // Text selected outside a field can only be copied; a field of its own (the search) is a field.
  menus.shown.clear();
  selectText(u".folders-pane h2"_s);
  rightClick(u".folders-pane h2"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menus.shown.isEmpty(); }, 10000));
  EXPECT_EQ(menus.shown, QStringList{u"Copy"_s});
  menus.last->close();
  menus.shown.clear();
  QGuiApplication::clipboard()->setText(u"from the clipboard"_s);
  focus(u"input[type=search]"_s);
  rightClick(u"input[type=search]"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menus.shown.isEmpty(); }, 10000));
  EXPECT_EQ(menus.shown, QStringList{u"Cut (off)|Copy (off)|Paste|-|Select All (off)"_s});
  menus.choose(u"Paste"_s);
  ASSERT_TRUE(
      waitFor(u"document.querySelector('input[type=search]').value === 'from the clipboard'"_s));
  // Nothing was lost on the way: the document is still open.
  EXPECT_EQ(text(u".editor-title"_s), u"Launch plan"_s);
}

TEST_F(WorkspacePageTest, OnlyTwentyDocumentsShowAndTheNoteSaysHowMany) {
  std::string documents;
  for (int i = 0; i < 23; ++i) {
    documents +=
        (i ? "," : "") +
        std::string(
            R"({"content_json":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Note )") +
        std::to_string(i) + R"("}]}]}})";
  }
  launch(R"("documents":[)" + documents + "]", {800, 400});
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 20"_s));
  EXPECT_EQ(text(u".documents-pane .pane-note"_s), u"Showing 20 of 23. Search to find others."_s);
  // Narrow: the list and the editor share a column.
  screenshot(u"workspace-narrow-list-light"_s);
  // Enter opens the row; the caret goes into the editor that took the list's place.
  focus(u".document-row"_s);
  press(Qt::Key_Return);
  ASSERT_TRUE(
      waitFor(u"getComputedStyle(document.querySelector('.documents-pane')).display === 'none'"_s));
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content')?.isConnected"_s));
  EXPECT_TRUE(waitFor(u"document.activeElement.classList.contains('editor-content')"_s))
      << focused().toStdString();
  type(u"Typed "_s);
  EXPECT_TRUE(waitFor(u"document.querySelector('.editor-content').textContent.includes('Typed')"_s))
      << "what is typed next goes into the document";
  screenshot(u"workspace-narrow-editor-light"_s);
  click(u".back-button"_s);
  ASSERT_TRUE(
      waitFor(u"getComputedStyle(document.querySelector('.documents-pane')).display !== 'none'"_s));
  EXPECT_EQ(evaluate(u"return document.body.scrollHeight <= window.innerHeight;"_s), true);
}

TEST_F(WorkspacePageTest, VoicesAndDrafts) {
  launch(
      R"("voices":[{"id":"voice-warm","voice_group_id":"g1","version":2,"voice_builder_id":"b-old",
                       "raw_data":{"name":"Warm","tone":"friendly","formality":3,"ratio":0.5,"emoji":false,
                                   "phrases":["Cheers","Thanks"]}},
                      {"id":"0123456789abcdef","voice_group_id":"g2","version":1,"voice_builder_id":"b-old",
                       "raw_data":{}}])");
  openTab(u"voices"_s);
  ASSERT_TRUE(
      waitFor(u"document.querySelectorAll('[aria-label=Voices] [data-row]').length === 2"_s));
  EXPECT_EQ(texts(u"[aria-label=Voices] .row-title"_s), u"Warm|Voice 01234567"_s);
  click(u"[aria-label=Voices] [data-row=\"voice-warm\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.fields .field').length === 5"_s));
  EXPECT_EQ(
      evaluate(
          u"return [...document.querySelectorAll('.fields .field')].map((f) =>\n"
          "  f.querySelector('label').textContent + '=' + f.querySelector('select').value).join(' ');"_s)
          .toString(),
      u"emoji=boolean formality=integer phrases=list ratio=number tone=text"_s);
  screenshot(u"workspace-voices-light"_s);
  // A bad whole number cannot be saved.
  evaluate(
      u"const input = document.querySelector('.fields .field:nth-child(2) input');\n"
      "input.value = '2.5'; input.dispatchEvent(new Event('input'));"_s);
  EXPECT_EQ(text(u".fields .field:nth-child(2) .field-error"_s), u"Enter a whole number."_s);
  EXPECT_TRUE(
      evaluate(u"return document.querySelector('.detail-actions .primary').disabled;"_s).toBool());

  // New draft, named, generated: the voice list reloads with the new voice.
  ASSERT_TRUE(waitFor(u"document.querySelector('.voices-pane .pane-header .primary')"_s));
  // The page's place with no notice shown, which the notices below must leave as it is.
  ASSERT_FALSE(evaluate(u"return !!document.querySelector('.notice');"_s).toBool());
  const QString panelsBefore =
      evaluate(
          u"return JSON.stringify(document.querySelector('.panels').getBoundingClientRect());"_s)
          .toString();
  click(u".voices-pane .pane-header .primary"_s);
  ASSERT_TRUE(waitFor(u"document.activeElement.id === 'voice-name'"_s));
  EXPECT_EQ(text(u".detail-title"_s), u"Untitled draft"_s);
  type(u"Letters"_s);
  // Keys and scripts reach the page on separate ways: the click waits for the typing.
  ASSERT_TRUE(waitFor(u"document.getElementById('voice-name').value === 'Letters'"_s));
  click(u".detail-actions .primary"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.detail-title').textContent === 'Letters'"_s));
  EXPECT_EQ(texts(u"[aria-label=Drafts] .row-title"_s), u"Letters"_s);
  const QString builderId =
      evaluate(u"return document.querySelector('[aria-label=Drafts] [data-row]').dataset.row;"_s)
          .toString();
  holdPageTimers();  // the notice stays while it is looked at
  click(u".detail-actions .secondary:not(.danger-text)"_s);
  ASSERT_TRUE(
      waitFor(u"document.querySelectorAll('[aria-label=Voices] [data-row]').length === 3"_s));
  // The notice that says so moves nothing (the footers' buttons stay under the pointer) and
  // covers no button of the page.
  ASSERT_TRUE(
      waitFor(u"document.querySelector('.notice')?.textContent.includes('Voice generated.')"_s));
  EXPECT_EQ(
      evaluate(
          u"return JSON.stringify(document.querySelector('.panels').getBoundingClientRect());"_s)
          .toString(),
      panelsBefore);
  EXPECT_EQ(evaluate(u"const notice = document.querySelector('.notices').getBoundingClientRect();\n"
                     "return [...document.querySelectorAll('.panels button')].filter((b) => {\n"
                     "  const r = b.getBoundingClientRect();\n"
                     "  return r.width > 0 && r.left < notice.right && notice.left < r.right &&\n"
                     "         r.top < notice.bottom && notice.top < r.bottom;\n"
                     "}).map((b) => b.textContent).join('|');"_s)
                .toString(),
            QString())
      << "buttons under the notice";
  screenshot(u"workspace-voice-generated-light"_s);
  appearance.setAppearance(Appearance::dark);
  ASSERT_TRUE(waitFor(u"document.documentElement.dataset.theme === 'dark'"_s));
  screenshot(u"workspace-voice-generated-dark"_s);
  appearance.setAppearance(Appearance::light);
  EXPECT_TRUE(texts(u"[aria-label=Voices] .row-title"_s).contains(u"Letters"_s));
  auto stored = test::await(voices->fetchVoices());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(std::ranges::any_of(
      *stored, [&](const Voice& voice) { return voice.voiceBuilderId == builderId; }));
}

// An error notice goes after the same while as the others (the page's clock is held here: the
// test runs what is due itself); none goes while the pointer is on it.
TEST_F(WorkspacePageTest, AnErrorNoticeGoesAwayLikeTheOthers) {
  launch(kDraft);
  holdPageTimers();
  ASSERT_NO_FATAL_FAILURE(fillDraft(u"Formal Voice"_s, u"formal"_s));
  standIn.scriptNext("PATCH", "/api/v1/voice-builder", {.status = 500});
  click(u".detail-actions .primary"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.notice.error')"_s));
  EXPECT_TRUE(text(u".notice.error"_s).startsWith(u"Couldn't save."_s))
      << text(u".notice.error"_s).toStdString();
  ASSERT_NO_FATAL_FAILURE(screenshotBothAppearances(u"workspace-error-notice"_s));
  click(u".detail-actions .primary"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.notice').length === 2"_s));
  EXPECT_EQ(evaluate(u"return window.__heldDelays.join(' ');"_s).toString(), u"5000 5000"_s);

  // The pointer on the error notice: only the other goes.
  evaluate(
      u"document.querySelector('.notice.error').dispatchEvent(new PointerEvent('pointerenter'));"_s);
  evaluate(u"window.__runHeld();"_s);
  EXPECT_EQ(texts(u".notice > span"_s), text(u".notice.error > span"_s));
  // Once it leaves, the error notice goes as well.
  evaluate(
      u"document.querySelector('.notice.error').dispatchEvent(new PointerEvent('pointerleave'));"_s);
  evaluate(u"window.__runHeld();"_s);
  EXPECT_EQ(evaluate(u"return document.querySelectorAll('.notice').length;"_s).toInt(), 0);
}

TEST_F(WorkspacePageTest, HistoryReachesEveryEntryTwentyAtATime) {
  std::string entries;
  for (int i = 0; i < 45; ++i) {
    entries += (i ? "," : "") + std::string(R"({"velto_input":"Prompt )") + std::to_string(i) +
               R"(","generated_text":"Generated )" + std::to_string(i) +
               R"(","date_generated":"2025-03-01T14:05:09.000000Z"})";
  }
  launch(R"("history":[)" + entries + "]");
  openTab(u"history"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.history-entry').length === 20"_s));
  EXPECT_EQ(text(u".history-prompt"_s), u"Prompt 0"_s);
  EXPECT_FALSE(text(u".history-date"_s).isEmpty());
  // The program holds one page of the server's 45; the tab asks past it.
  EXPECT_EQ(history->records().size(), 20);
  ASSERT_EQ(text(u".history-footer button"_s), u"Show older entries"_s);
  screenshot(u"workspace-history-light"_s);

  // The next page fails: said in place, and Try again loads it.
  standIn.scriptNext("GET", "/api/v1/velto-history",
                     {.status = 500, .body = R"({"error":"Backend secret text"})"});
  click(u".history-footer button"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.history-footer .state.error')"_s));
  EXPECT_EQ(text(u".history-footer .state.error p"_s), u"Couldn't load older entries."_s);
  EXPECT_EQ(evaluate(u"return document.querySelectorAll('.history-entry').length;"_s).toInt(), 20);
  evaluate(u"document.querySelector('.history-footer').scrollIntoView();"_s);
  screenshot(u"workspace-history-error-light"_s);
  click(u".history-footer .state.error button"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.history-entry').length === 40"_s));

  click(u".history-footer button"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.history-entry').length === 45"_s));
  EXPECT_EQ(texts(u".history-prompt"_s).split(u'|').last(), u"Prompt 44"_s);
  EXPECT_EQ(text(u".history-footer"_s), QString());
  EXPECT_EQ(text(u".history-count"_s), u"45 entries"_s);
  EXPECT_FALSE(history->hasMore());
  EXPECT_EQ(requestsTo("GET", "/api/v1/velto-history"), 4u);

  // A new visit starts from the newest, over what the program holds: nothing is fetched.
  openTab(u"library"_s);
  openTab(u"history"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.history-footer button')"_s));
  EXPECT_EQ(evaluate(u"return document.querySelectorAll('.history-entry').length;"_s).toInt(), 20);
  click(u".history-footer button"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.history-entry').length === 40"_s));
  click(u".history-footer button"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.history-entry').length === 45"_s));
  EXPECT_EQ(requestsTo("GET", "/api/v1/velto-history"), 4u);
}

// The usage meter is true whenever the workspace shows: asked for again each time the window
// comes back into sight (reopened from the tray), and told after every prompt that reached the
// backend, a refusal for the month's limit included, while it stays in sight.
TEST_F(WorkspacePageTest, TheUsageMeterFollowsThePromptsAndEachReturnIntoSight) {
  launch(kLibrary);
  const auto meterSays = [&](const QString& text) {
    return waitFor(u"document.getElementById('usage-text').textContent === '%1'"_s.arg(text));
  };
  ASSERT_TRUE(meterSays(u"125 of 500 used"_s));

  // Closed to the tray while prompts use the month up; opened again.
  view->hide();
  standIn.setUsage(userId, {.remaining = 0, .quota = 500, .currentUsage = 500});
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  EXPECT_TRUE(meterSays(u"500 of 500 used"_s)) << text(u"#usage-text"_s).toStdString();

  // A prompt while the workspace shows, answered, then one refused for the limit.
  const auto prompt = [&] {
    const CompletionRequest request{.userPrompt = u"Fix it"_s,
                                    .userContext = u"<<id:1>> teh cat\n"_s};
    const auto stream = backend->createStream(request);
    std::optional<std::optional<Error>> ended;
    QObject::connect(stream.get(), &CompletionStream::finished, stream.get(),
                     [&](const std::optional<Error>& error) { ended = error; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 15000));
    return ended.value_or(std::nullopt);
  };
  standIn.setUsage(userId, {.remaining = 1, .quota = 600, .currentUsage = 599});
  EXPECT_FALSE(prompt()) << "answered";
  EXPECT_TRUE(meterSays(u"600 of 600 used"_s)) << text(u"#usage-text"_s).toStdString();
  standIn.setUsage(userId, {.remaining = 0, .quota = 700, .currentUsage = 700});
  const std::optional<Error> refused = prompt();
  ASSERT_TRUE(refused);
  ASSERT_TRUE(refused->as<BackendAPIError>());
  EXPECT_EQ(refused->as<BackendAPIError>()->kind, BackendAPIError::Kind::rateLimitExceeded);
  EXPECT_TRUE(meterSays(u"700 of 700 used"_s)) << text(u"#usage-text"_s).toStdString();
  ASSERT_NO_FATAL_FAILURE(screenshotBothAppearances(u"workspace-usage-used-up"_s));
}

// A long prompt shows its first 500 characters and "…" in the list (an emoji across the cut is
// kept whole), and the whole of it when its entry is opened; one of 500 shows whole.
TEST_F(WorkspacePageTest, HistoryCutsLongPromptsAndShowsThemWholeWhenOpened) {
  // 20,000 characters: "Please " and then words, the 500th character a flag (two code points
  // each of two UTF-16 units).
  QString longPrompt = u"Please "_s + QString(492, u'a') + u"🇫🇷"_s;
  while (longPrompt.size() < 20000)
    longPrompt += u" rewrite this"_s;
  const QString exact(500, u'b');
  const auto entry = [](const QString& prompt, const char* date) {
    return R"({"velto_input":)" + test::jsonText(prompt).toStdString() +
           R"(,"generated_text":"Done.","date_generated":")" + date + R"("})";
  };
  launch(R"("history":[)" + entry(longPrompt, "2025-03-02T10:00:00.000000Z") + "," +
         entry(exact, "2025-03-01T10:00:00.000000Z") + "]");
  openTab(u"history"_s);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.history-entry').length === 2"_s));
  const QString prompts = u"[...document.querySelectorAll('.history-prompt')]"_s;
  // Compared in the page: a failure prints the lengths, not 20,000 characters.
  const auto shownIs = [&](const QString& expected) {
    const QString shown = evaluate(u"return %1[0].textContent;"_s.arg(prompts)).toString();
    return shown == expected ? testing::AssertionSuccess()
                             : testing::AssertionFailure()
                                   << shown.size() << " characters shown, ending "
                                   << shown.right(8).toStdString();
  };
  EXPECT_TRUE(shownIs(longPrompt.left(503) + u"…"_s));
  EXPECT_EQ(evaluate(u"return %1[1].textContent;"_s.arg(prompts)).toString(), exact);
  // Only the cut entry can be opened (its generated text is short).
  ASSERT_TRUE(waitFor(
      u"[...document.querySelectorAll('.history-entry button')].map((b) => b.hidden).join() === 'false,true'"_s));
  ASSERT_NO_FATAL_FAILURE(screenshotBothAppearances(u"workspace-history-long-prompt"_s));

  click(u".history-entry button"_s);
  EXPECT_TRUE(shownIs(longPrompt));
  EXPECT_EQ(text(u".history-entry button"_s), u"Show less"_s);
  click(u".history-entry button"_s);
  EXPECT_TRUE(shownIs(longPrompt.left(503) + u"…"_s));
}

TEST_F(WorkspacePageTest, HeaderAndAppearance) {
  launch(kLibrary + R"(,
    "voices":[{"id":"voice-warm","voice_group_id":"g1","version":3,"voice_builder_id":"b-1",
               "raw_data":{"name":"Warm and brief","tone":"friendly","formality":2,"emoji":true,
                           "phrases":["Cheers","Talk soon"]}}],
    "voice_builders":[{"id":"b-1","raw_data":{"name":"Newsletter","audience":"customers"}}],
    "history":[{"velto_input":"Make this friendlier","generated_text":"Hi Sam! Thanks so much for getting back to me. I'd love to meet on Thursday; does 10 am work for you? If not, any time after lunch is fine too. Looking forward to it, and thanks again for your patience while we sorted out the schedule on our side.","date_generated":"2025-03-01T14:05:09.000000Z"},
               {"velto_input":"Fix the grammar","generated_text":"Their report was due on Monday.","date_generated":"2025-02-27T09:30:00.000000Z"}])");
  ASSERT_TRUE(waitFor(u"document.getElementById('account-name').textContent === 'Wren Writer'"_s));
  ASSERT_TRUE(waitFor(u"!document.getElementById('usage').hidden"_s));
  EXPECT_EQ(text(u"#usage-text"_s), u"125 of 500 used"_s);
  EXPECT_EQ(evaluate(u"return document.documentElement.dataset.theme;"_s).toString(), u"light"_s);

  // The plan without a limit, as the page finds it when it loads again.
  standIn.setUsage(userId,
                   {.remaining = 9007199254740991, .quota = 9007199254740991, .currentUsage = 7});
  page().load(QUrl(u"qrc:/workspace-page/index.html"_s));
  ASSERT_TRUE(waitFor(u"document.getElementById('usage-text').textContent === 'Unlimited'"_s));

  // Every tab, light and dark; the appearance flips the page.
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  click(u".document-row[data-row=\"d-plan\"]"_s);
  ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content h1')"_s));
  for (const Appearance look : {Appearance::light, Appearance::dark}) {
    appearance.setAppearance(look);
    const QString theme = look == Appearance::dark ? u"dark"_s : u"light"_s;
    ASSERT_TRUE(waitFor(u"document.documentElement.dataset.theme === '%1'"_s.arg(theme)));
    EXPECT_EQ(evaluate(u"return getComputedStyle(document.body).backgroundColor;"_s).toString(),
              look == Appearance::dark ? u"rgb(18, 20, 24)"_s : u"rgb(241, 243, 246)"_s);
    for (const QString& tab : {u"library"_s, u"voices"_s, u"history"_s}) {
      openTab(tab);
      ASSERT_TRUE(waitFor(u"!document.querySelector('#panel-%1 .spinner')"_s.arg(tab)));
      if (tab == u"voices"_s && look == Appearance::light) {
        click(u"[aria-label=Voices] [data-row]"_s);
        ASSERT_TRUE(waitFor(
            u"document.querySelector('.detail-title')?.textContent === 'Warm and brief'"_s));
      }
      QTest::qWait(50);
      screenshot(u"workspace-tab-%1-%2"_s.arg(tab, theme));
    }
    // Text keeps a contrast of 4.5:1 on its surface.
    const QString failures = evaluate(
                                 uR"(
      const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
      const luminance = ([r, g, b]) => {
        const channel = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
      };
      const probe = document.createElement('div');
      document.body.append(probe);
      const colour = (name) => { probe.style.color = `var(${name})`; return rgb(getComputedStyle(probe).color); };
      const pairs = [['--text', '--surface'], ['--text', '--app'], ['--text', '--card'], ['--text', '--selected'],
                     ['--text', '--hover'], ['--muted', '--surface'], ['--muted', '--app'], ['--muted', '--card'],
                     ['--muted', '--selected'], ['--muted', '--secondary'], ['--on-primary', '--primary'],
                     ['--on-secondary', '--surface'], ['--danger', '--surface'], ['--danger', '--card'],
                     ['--on-danger', '--danger'], ['--primary', '--surface'], ['--text', '--secondary'],
                     ['--surface', '--text']];
      const failures = [];
      for (const [fg, bg] of pairs) {
        const [a, b] = [luminance(colour(fg)), luminance(colour(bg))];
        const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        if (ratio < 4.5) failures.push(`${fg} on ${bg}: ${ratio.toFixed(2)}`);
      }
      probe.remove();
      return failures.join(', ');)"_s)
                                 .toString();
    EXPECT_EQ(failures, QString()) << theme.toStdString();
  }
  appearance.setAppearance(Appearance::light);
}

// Every way out of the workspace first saves the keys typed just before it, though the editor
// would have waited another second.
TEST_F(WorkspacePageTest, EveryWayOutSavesWhatWasJustTyped) {
  enum class Way { pageSignOut, signOut, quit, pageUnload };
  const std::pair<Way, QString> ways[] = {{Way::quit, u" QUIT2"_s},
                                          {Way::pageUnload, u" RELOAD"_s},
                                          {Way::pageSignOut, u" SIGNOUT"_s},
                                          {Way::signOut, u" TRAYOUT"_s}};
  for (const auto& [way, keys] : ways) {
    SCOPED_TRACE(keys.toStdString());
    if (!view) launch(kLibrary);
    ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
    ASSERT_NO_FATAL_FAILURE(typeInto(u"d-plan"_s, keys));
    const size_t before = standIn.requests().size();
    switch (way) {
      case Way::pageSignOut:
        click(u"#sign-out"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->isAuthenticated(); }, 10000));
        break;
      case Way::signOut: {
        const Result<> signedOut = test::await(signOutAfterSaving());
        ASSERT_TRUE(signedOut);
        break;
      }
      case Way::quit:
        EXPECT_TRUE(test::await(view->saveBeforeLeaving(LeaveReason::quit)));
        break;
      case Way::pageUnload:
        page().load(QUrl(u"qrc:/workspace-page/index.html"_s));
        break;
    }
    EXPECT_EQ(unsavedDialog(), nullptr);
    // The stand-in took the text (before the sign-out, after which it cannot be read back).
    const auto saved = [&] { return lastBody("PATCH", "/api/v1/documents/d-plan").contains(keys); };
    if (way == Way::pageUnload) {
      ASSERT_TRUE(QTest::qWaitFor(saved, 10000));
      // The stand-in records a request as it arrives and stores its body after: a read right
      // after may come first.
      EXPECT_TRUE(QTest::qWaitFor([&] { return storedText(u"d-plan"_s).contains(keys); }, 10000))
          << storedText(u"d-plan"_s).toStdString();
    } else {
      EXPECT_TRUE(saved()) << lastBody("PATCH", "/api/v1/documents/d-plan").toStdString();
      if (way == Way::quit) {
        EXPECT_TRUE(storedText(u"d-plan"_s).contains(keys));
      }
      std::vector<std::string> order;
      const auto requests = standIn.requests();
      for (size_t i = before; i < requests.size(); ++i) {
        if (requests[i].method == "PATCH" || requests[i].path.find("logout") != std::string::npos)
          order.push_back(requests[i].method);
      }
      ASSERT_FALSE(order.empty());
      EXPECT_EQ(order.front(), "PATCH");
    }
    if (way == Way::pageSignOut || way == Way::signOut) {
      view.reset();
      test::runQueued();
    }
  }
}

// A voice draft filled in but not saved yet ("Save changes" not pressed) is saved by every way out
// of the workspace, before the sign-out, with nobody asked.
TEST_F(WorkspacePageTest, EveryWayOutSavesAnUnsavedVoiceDraft) {
  enum class Way { quit, pageSignOut, signOut };
  const std::pair<Way, QString> ways[] = {{Way::quit, u"formal at quit"_s},
                                          {Way::pageSignOut, u"formal at the page's sign-out"_s},
                                          {Way::signOut, u"formal at the tray's sign-out"_s}};
  for (const auto& [way, tone] : ways) {
    SCOPED_TRACE(tone.toStdString());
    if (!view) launch(kDraft);
    ASSERT_NO_FATAL_FAILURE(fillDraft(u"Formal Voice"_s, tone));
    const size_t before = standIn.requests().size();
    switch (way) {
      case Way::quit:
        EXPECT_TRUE(test::await(view->saveBeforeLeaving(LeaveReason::quit)));
        break;
      case Way::pageSignOut:
        click(u"#sign-out"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->isAuthenticated(); }, 10000));
        break;
      case Way::signOut:
        ASSERT_TRUE(test::await(signOutAfterSaving()));
        break;
    }
    EXPECT_EQ(unsavedDialog(), nullptr);
    const QString saved = lastBody("PATCH", "/api/v1/voice-builder");
    EXPECT_TRUE(saved.contains(u"\"name\":\"Formal Voice\""_s) &&
                saved.contains(u"\"tone\":\"%1\""_s.arg(tone)))
        << saved.toStdString();
    std::vector<std::string> order;
    const auto requests = standIn.requests();
    for (size_t i = before; i < requests.size(); ++i) {
      if (requests[i].method == "PATCH" || requests[i].path.find("logout") != std::string::npos)
        order.push_back(requests[i].method);
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "PATCH");
    if (way == Way::quit) {
      const auto stored = test::await(voices->fetchVoiceBuilders());
      ASSERT_TRUE(stored);
      ASSERT_EQ(stored->size(), 1);
      EXPECT_EQ(stored->first().rawData.value_or(RawData()).value(u"name"_s),
                RawValue(u"Formal Voice"_s));
    } else {
      view.reset();
      test::runQueued();
    }
  }
}

// A draft that cannot be saved (the backend fails, a field is not valid, the user has gone) is
// asked about where Quit and Sign out ask, with its name and fields to copy; Stay keeps the form
// as it was.
TEST_F(WorkspacePageTest, AVoiceDraftThatCannotBeSavedIsAskedAbout) {
  launch(kDraft);
  holdPageTimers();
  ASSERT_NO_FATAL_FAILURE(fillDraft(u"Formal Voice"_s, u"formal"_s));
  struct Case {
    const char* name;
    LeaveReason reason;
    QString buttons;
  };
  const Case cases[] = {
      {"the save fails at quit", LeaveReason::quit, u"Copy|Quit Anyway|Stay"_s},
      {"a field is not valid at sign-out", LeaveReason::signOut, u"Copy|Sign Out Anyway|Stay"_s},
      {"the session has ended", LeaveReason::sessionEnded, u"Copy|Close"_s},
  };
  QString fields = u"formality: 2\ntone: formal"_s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason == LeaveReason::quit) {
      standIn.scriptNext("PATCH", "/api/v1/voice-builder", {.status = 500});
    } else if (c.reason == LeaveReason::signOut) {
      evaluate(
          u"const input = document.querySelector('.fields .field:nth-child(1) input');\n"
          "input.value = '2.5'; input.dispatchEvent(new Event('input'));"_s);
      fields = u"formality: 2.5\ntone: formal"_s;
    } else {
      // The user leaves first: the page's lists empty, and the form with them.
      ASSERT_TRUE(test::await(account->signOut()));
      ASSERT_TRUE(waitFor(u"!document.getElementById('voice-name')"_s));
    }
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
      const QString theme = look == Appearance::dark ? u"dark"_s : u"light"_s;
      ui::Palette::setCurrent(look);
      if (c.reason == LeaveReason::quit && look == Appearance::dark)
        standIn.scriptNext("PATCH", "/api/v1/voice-builder", {.status = 500});
      const auto answer = startLeaving(c.reason);
      ASSERT_TRUE(QTest::qWaitFor([] { return unsavedDialog(); }, 10000));
      UnsavedChangesDialog* dialog = unsavedDialog();
      EXPECT_EQ(buttonsOf(dialog), c.buttons);
      const auto* text = dialog->findChild<QPlainTextEdit*>(u"unsaved-text"_s);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->toPlainText(), u"Formal Voice\n\n"_s + fields);
      // The log names the draft by its id, never by its name.
      EXPECT_TRUE(log.contains(workspace_log::notSaved({u"b-formal"_s}, {})))
          << log.lines().join(u'\n').toStdString();
      if (c.reason == LeaveReason::quit)
        test::saveArtifact(dialog->grab().toImage(), u"workspace-unsaved-draft-%1"_s.arg(theme));
      pressButton(dialog, c.reason == LeaveReason::sessionEnded ? u"Close"_s : u"Stay"_s);
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000));
      EXPECT_EQ(**answer, c.reason == LeaveReason::sessionEnded);
      if (c.reason == LeaveReason::sessionEnded) break;
    }
    ui::Palette::setCurrent(Appearance::light);
    if (c.reason == LeaveReason::sessionEnded) break;
    EXPECT_EQ(evaluate(u"return document.getElementById('voice-name').value;"_s).toString(),
              u"Formal Voice"_s);
    if (c.reason == LeaveReason::quit) {
      EXPECT_FALSE(
          evaluate(u"return document.querySelector('.detail-actions .primary').disabled;"_s)
              .toBool())
          << "the changes are still there to save";
    }
  }
}

// A save that fails is said, with the text to copy: at Quit the user may stay (and the page is
// still there to try again) or quit without it.
TEST_F(WorkspacePageTest, AFailedSaveBeforeQuittingIsSaidAndTheUserMayStay) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  // Only the way out saves here: the failed save's own retries wait.
  holdPageTimers();
  ASSERT_NO_FATAL_FAILURE(typeInto(u"d-plan"_s, u" LOST"_s));
  for (const Appearance look : {Appearance::light, Appearance::dark}) {
    const QString theme = look == Appearance::dark ? u"dark"_s : u"light"_s;
    appearance.setAppearance(look);
    ui::Palette::setCurrent(look);
    standIn.scriptNext("PATCH", "/api/v1/documents/d-plan", {.status = 500});
    const auto answer = startLeaving(LeaveReason::quit);
    ASSERT_TRUE(QTest::qWaitFor([] { return unsavedDialog(); }, 10000));
    UnsavedChangesDialog* dialog = unsavedDialog();
    EXPECT_EQ(buttonsOf(dialog), u"Copy|Quit Anyway|Stay"_s);
    const auto* text = dialog->findChild<QPlainTextEdit*>(u"unsaved-text"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().startsWith(u"Launch plan\n\n"_s));
    EXPECT_TRUE(text->toPlainText().contains(u" LOST"_s)) << text->toPlainText().toStdString();
    EXPECT_TRUE(text->toPlainText().endsWith(u"Ship it soon\n• Write\n• Edit"_s));
    test::saveArtifact(dialog->grab().toImage(), u"workspace-unsaved-quit-%1"_s.arg(theme));
    pressButton(dialog, u"Copy"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text->toPlainText());
    pressButton(dialog, u"Stay"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000));
    EXPECT_FALSE(**answer);
    EXPECT_TRUE(waitFor(
        u"document.querySelector('.save-status').textContent.includes(\"Couldn't save.\")"_s));
  }
  ui::Palette::setCurrent(Appearance::light);
  appearance.setAppearance(Appearance::light);
  EXPECT_FALSE(storedText(u"d-plan"_s).contains(u"LOST"_s));

  // Quit Anyway goes, and the view is not asked again.
  standIn.scriptNext("PATCH", "/api/v1/documents/d-plan", {.status = 500});
  const auto answer = startLeaving(LeaveReason::quit);
  ASSERT_TRUE(QTest::qWaitFor([] { return unsavedDialog(); }, 10000));
  pressButton(unsavedDialog(), u"Quit Anyway"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000));
  EXPECT_TRUE(**answer);
  EXPECT_TRUE(test::await(view->saveBeforeLeaving(LeaveReason::quit)));
}

// The backend out of reach while the user types: the save fails and says so, and is tried again
// on its own, after pauses that grow up to a minute (the page's clock is held here, so the test
// runs each pause's work itself), or at once when another request reaches the backend again.
// Either way the text is saved and the status says "Saved" with no key pressed; Quit meanwhile
// saves it at once.
TEST_F(WorkspacePageTest, AFailedSaveIsRetriedOnItsOwnOnceTheBackendIsBack) {
  test::ServiceGate gate(quint16(standIn.port()));
  backendBaseUrl = gate.baseUrl() + u"/api/v1"_s;
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  holdPageTimers();
  const QString failed =
      u"document.querySelector('.save-status').textContent.includes(\"Couldn't save.\")"_s;
  const QString saved = u"document.querySelector('.save-status').textContent === 'Saved'"_s;
  const auto patchesWith = [&](const QString& keys) {
    size_t count = 0;
    for (const auto& request : standIn.requests()) {
      count += request.method == "PATCH" && QString::fromStdString(request.body).contains(keys);
    }
    return count;
  };

  // By the pauses alone.
  ASSERT_NO_FATAL_FAILURE(typeInto(u"d-plan"_s, u" OFFLINE"_s));
  gate.shut();
  ASSERT_TRUE(waitFor(failed));
  for (int retry = 1; retry < 8; ++retry) {
    ASSERT_TRUE(waitFor(u"window.__heldDelays.length === %1"_s.arg(retry))) << retry;
    evaluate(u"window.__runHeld();"_s);
    ASSERT_TRUE(waitFor(u"window.__heldDelays.length === %1 && "_s.arg(retry + 1) + failed))
        << retry;
  }
  EXPECT_EQ(evaluate(u"return window.__heldDelays.join(' ');"_s).toString(),
            u"2000 4000 8000 16000 32000 60000 60000 60000"_s);
  EXPECT_EQ(patchesWith(u" OFFLINE"_s), 0u);
  ASSERT_TRUE(gate.open());
  evaluate(u"window.__runHeld();"_s);
  ASSERT_TRUE(waitFor(saved));
  EXPECT_TRUE(storedText(u"d-plan"_s).contains(u" OFFLINE"_s))
      << storedText(u"d-plan"_s).toStdString();

  // At once when another request is answered.
  ASSERT_NO_FATAL_FAILURE(typeInto(u"d-plan"_s, u" AGAIN"_s));
  gate.shut();
  ASSERT_TRUE(waitFor(failed));
  ASSERT_TRUE(waitFor(u"window.__held() === 1"_s));
  ASSERT_TRUE(gate.open());
  test::await(usage->fetchUsage());
  ASSERT_TRUE(waitFor(saved));
  EXPECT_TRUE(storedText(u"d-plan"_s).contains(u" AGAIN"_s));
  EXPECT_EQ(patchesWith(u" AGAIN"_s), 1u);
  EXPECT_EQ(evaluate(u"return window.__held();"_s).toInt(), 0) << "no retry is left waiting";

  // Quit tries once more, without waiting for the pause.
  ASSERT_NO_FATAL_FAILURE(typeInto(u"d-plan"_s, u" QUIT"_s));
  gate.shut();
  ASSERT_TRUE(waitFor(failed));
  ASSERT_TRUE(gate.open());
  EXPECT_TRUE(test::await(view->saveBeforeLeaving(LeaveReason::quit)));
  EXPECT_EQ(unsavedDialog(), nullptr);
  EXPECT_TRUE(storedText(u"d-plan"_s).contains(u" QUIT"_s));
}

// A session that ends under the workspace (the backend refused it) leaves the typed text to copy
// before the page goes.
TEST_F(WorkspacePageTest, WhenTheSessionHasEndedTheUnsavedTextIsShownToCopy) {
  launch(kLibrary);
  ASSERT_TRUE(waitFor(u"document.querySelectorAll('.document-list [data-row]').length === 3"_s));
  ASSERT_NO_FATAL_FAILURE(typeInto(u"d-script"_s, u" KEEP"_s));
  test::await(account->signOut());
  const auto answer = startLeaving(LeaveReason::sessionEnded);
  ASSERT_TRUE(QTest::qWaitFor([] { return unsavedDialog(); }, 10000));
  UnsavedChangesDialog* dialog = unsavedDialog();
  EXPECT_EQ(buttonsOf(dialog), u"Copy|Close"_s);
  const auto* text = dialog->findChild<QPlainTextEdit*>(u"unsaved-text"_s);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains(u" KEEP"_s)) << text->toPlainText().toStdString();
  test::saveArtifact(dialog->grab().toImage(), u"workspace-unsaved-signed-out-light"_s);
  pressButton(dialog, u"Close"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000));
  EXPECT_TRUE(**answer);
}

TEST_F(WorkspacePageTest, TheBridgeClient) {
  launch(kLibrary);
  loadModules();
  evaluate(
      uR"(
    window.__bridge = null;
    Promise.resolve(window.__modules.bridge).then(async ({ createBridge }) => {
      const sent = [];
      const results = [];
      const bridge = createBridge({ send: (message) => sent.push(message), timeoutMs: 50 });
      const answer = (data, source = window) =>
        window.dispatchEvent(new MessageEvent('message', { data, source }));
      const events = [];
      bridge.on('PING', (payload) => events.push(payload));
      const first = bridge.request('a.b', { x: 1 });
      const second = bridge.request('c.d');
      const third = bridge.request('e.f');
      answer({ id: 'r2', result: 5 }, null);             // not from this window: no answer
      answer({ id: 'r2', error: { code: 'E', message: 'went wrong' } });
      answer({ id: 'r1', result: { ok: true } });
      answer({ type: 'PING', payload: 3 });
      answer({ type: 'PING', payload: 4 }, null);
      results.push(JSON.stringify(await first));
      try { await second; } catch (error) { results.push(error.code + ': ' + error.message); }
      try { await third; } catch (error) { results.push(error.code + ': ' + error.message); }
      window.__bridge = [JSON.stringify(sent), ...results, JSON.stringify(events)].join('\n');
    });)"_s);
  ASSERT_TRUE(waitFor(u"window.__bridge !== null"_s));
  EXPECT_EQ(
      evaluate(u"return window.__bridge;"_s).toString(),
      uR"([{"method":"a.b","id":"r1","params":{"x":1}},{"method":"c.d","id":"r2"},{"method":"e.f","id":"r3"}])"
      "\n{\"ok\":true}\nE: went wrong\nTIMEOUT: Velto did not answer.\n[3]"_s);
}

}  // namespace
}  // namespace velto
