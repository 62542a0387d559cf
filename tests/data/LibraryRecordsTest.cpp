/*
 * Tests the decoding of library records and the building of request bodies and query items, with
 * no backend involved. Documents, folders and folder lists are decoded from JSON text through
 * json::decodeBytes, and failures are checked by the path the DecodingError reports. JSONValue
 * conversions are checked for the number kind they choose and for nulls. Request structs are
 * compared as JSON objects against expected text.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "TestSupport.h"
#include "core/Json.h"
#include "data/LibraryRecords.h"
#include "data/LibraryRequests.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using OrderBy = DocumentQueryParameters::DocumentOrderBy;

// The required document members; extra members passed to decodeDocument start with a comma and are
// appended after them.
const char* kDocumentFields =
    R"("id":"d1","user_id":"u1","name":"Notes","created_at":"c","updated_at":"u")";

Result<Document> decodeDocument(const std::string& extraMembers) {
  return json::decodeBytes<Document>("{" + std::string(kDocumentFields) + extraMembers + "}");
}

// Comparing parsed objects ignores member order and spacing in the expected text.
QJsonObject object(const char* text) {
  return QJsonDocument::fromJson(text).object();
}

TEST(LibraryRecordsTest, ContentNeverFailsTheDocument) {
  // Each case pairs extra members with the expected contentJson; a missing, null or non-object
  // content decodes as an empty object while the document itself still decodes.
  const std::pair<const char*, const char*> cases[] = {
      {"", "{}"},
      {R"(,"content_json":null)", "{}"},
      {R"(,"content_json":"text")", "{}"},
      {R"(,"content_json":42)", "{}"},
      {R"(,"content_json":[{"type":"doc"}])", "{}"},
      {R"(,"content_json":{"type":"doc","content":[{"type":"text","text":"Hi"}]})",
       R"({"type":"doc","content":[{"type":"text","text":"Hi"}]})"},
  };
  for (const auto& [members, content] : cases) {
    auto document = decodeDocument(members);
    ASSERT_TRUE(document) << members;
    EXPECT_EQ(document->contentJson, object(content)) << members;
    EXPECT_EQ(document->name, u"Notes"_s);
    EXPECT_EQ(document->folderId, std::nullopt) << "no folder_id: at the root";
  }
}

TEST(LibraryRecordsTest, WholeNumbersInRangeAreIntegersWhateverTheirSpelling) {
  struct Case {
    const char* number;
    bool integer;
    double value;
  };
  // A number counts as an integer when it is whole and within qint64, so 2.0 and 2e0 give 2, while
  // 1e19 and the 20-digit value exceed qint64's maximum of about 9.22e18 and stay double.
  const Case cases[] = {
      {"2", true, 2},
      {"2.0", true, 2},
      {"2e0", true, 2},
      {"-7", true, -7},
      {"2.5", false, 2.5},
      {"1e19", false, 1e19},
      {"12345678901234567890", false, 12345678901234567890.0},
  };
  for (const Case& c : cases) {
    // The number is wrapped in an array because QJsonDocument parses only an array or object at
    // the top level.
    const auto value = JSONValue::fromJson(
        QJsonDocument::fromJson(QByteArray("[") + c.number + "]").array().at(0));
    ASSERT_TRUE(value) << c.number;
    if (c.integer) {
      ASSERT_TRUE(std::holds_alternative<qint64>(value->value())) << c.number;
      EXPECT_EQ(std::get<qint64>(value->value()), static_cast<qint64>(c.value));
    } else {
      ASSERT_TRUE(std::holds_alternative<double>(value->value())) << c.number;
      EXPECT_DOUBLE_EQ(std::get<double>(value->value()), c.value);
    }
    // The content map keeps the kind the decoding chose.
    auto document = decodeDocument(std::string(R"(,"content_json":{"n":)") + c.number + "}");
    ASSERT_TRUE(document);
    // A LongLong type id shows that the content map kept the integer kind.
    EXPECT_EQ(document->contentJson.value(u"n"_s).toVariant().typeId() == QMetaType::LongLong,
              c.integer)
        << c.number;
  }
  const auto boolean = JSONValue::fromJson(QJsonValue(true));
  EXPECT_TRUE(std::holds_alternative<bool>(boolean->value()));
  const auto digits = JSONValue::fromJson(QJsonValue(u"12"_s));
  EXPECT_TRUE(std::holds_alternative<QString>(digits->value()));
  // An undefined value yields no JSONValue at all.
  EXPECT_FALSE(JSONValue::fromJson(QJsonValue(QJsonValue::Undefined)));
}

TEST(LibraryRecordsTest, FreeValuesConvertWithoutLoss) {
  const QJsonObject content = object(
      R"({"type":"doc","attrs":{"level":2,"ratio":0.5,"ok":true,"none":null},
          "content":[{"text":"a"},null,[1,"b"]]})");
  // Converting to JSONValue and back must reproduce the original object exactly.
  const JSONValue::Object converted = JSONValue::jsonDictionary(content);
  EXPECT_EQ(JSONValue::anyDictionary(converted), content);
  const JSONValue contentList = converted.value(u"content"_s);
  const auto& list = std::get<JSONValue::Array>(contentList.value());
  ASSERT_EQ(list.size(), 3);
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(list[1].value())) << "null stays in lists";
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(JSONValue::fromAny(QJsonValue()).value()))
      << "an absent value is null";
}

TEST(LibraryRecordsTest, OptionalMembersAndWhatFailsTheBody) {
  const char* folder = R"({"id":"f1","user_id":"u1","name":"A","created_at":"c","updated_at":"u")";
  // An absent deleted_at and a null one both decode to nullopt.
  for (const char* deletedAt : {"", R"(,"deleted_at":null)"}) {
    auto decoded = json::decodeBytes<Folder>(std::string(folder) + deletedAt + "}");
    ASSERT_TRUE(decoded) << deletedAt;
    EXPECT_EQ(decoded->deletedAt, std::nullopt);
  }
  // A number in deleted_at fails the whole response, and the error path points to it.
  auto numeric = json::decodeBytes<FoldersResponse>(std::string(R"({"data":{"folders":[)") +
                                                    folder + R"(,"deleted_at":5}]}})");
  ASSERT_FALSE(numeric);
  EXPECT_EQ(numeric.error().as<json::DecodingError>()->path, u"data.folders[0].deleted_at"_s);

  auto noFolder = decodeDocument(R"(,"folder":null,"folder_id":null)");
  ASSERT_TRUE(noFolder);
  EXPECT_EQ(noFolder->folder, std::nullopt);
  auto inFolder = decodeDocument(R"(,"folder_id":"f1","folder":{"id":"f1","name":"A"})");
  ASSERT_TRUE(inFolder);
  EXPECT_EQ(inFolder->folder, (FolderInfo{u"f1"_s, u"A"_s}));
  // A folder object without a name fails the whole document.
  auto nameless = decodeDocument(R"(,"folder_id":"f1","folder":{"id":"f1"})");
  ASSERT_FALSE(nameless);
  EXPECT_EQ(nameless.error().as<json::DecodingError>()->path, u"folder.name"_s);
  EXPECT_FALSE(json::decodeBytes<FoldersResponse>(R"({"folders":[]})")) << "data is required";
}

TEST(LibraryRecordsTest, RequestBodies) {
  const QJsonObject content = object(R"({"type":"doc","content":[{"type":"text","text":"x"}]})");
  // The third flag sends folder_id as null; when it is false and there is no folder, folder_id is
  // left out. A create always carries content_json, even when it is empty.
  const std::pair<QJsonObject, const char*> cases[] = {
      {UpdateDocumentRequest{std::nullopt, std::nullopt, true}.toJson(), R"({"folder_id":null})"},
      {UpdateDocumentRequest{std::nullopt, std::nullopt, false}.toJson(), "{}"},
      {UpdateDocumentRequest{std::nullopt, u"f1"_s, false}.toJson(), R"({"folder_id":"f1"})"},
      {UpdateDocumentRequest{content, std::nullopt, false}.toJson(),
       R"({"content_json":{"type":"doc","content":[{"type":"text","text":"x"}]}})"},
      {CreateDocumentRequest{{}, std::nullopt}.toJson(), R"({"content_json":{}})"},
      {CreateDocumentRequest{content, u"f1"_s}.toJson(),
       R"({"folder_id":"f1","content_json":{"type":"doc","content":[{"type":"text","text":"x"}]}})"},
      {CreateFolderRequest{u"Drafts"_s}.toJson(), R"({"name":"Drafts"})"},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(body, object(expected)) << expected;
  }
}

TEST(LibraryRecordsTest, QueryItemsInTheirOrder) {
  using Items = QList<std::pair<QString, QString>>;
  // Only the fields that are set appear, in the order folder_id, search, limit, offset, order_by.
  DocumentQueryParameters page;
  page.limit = 20;
  page.offset = 0;
  EXPECT_EQ(page.queryItems(), (Items{{u"limit"_s, u"20"_s}, {u"offset"_s, u"0"_s}}));
  page.orderBy = OrderBy::name;
  EXPECT_EQ(page.queryItems().last(), std::pair(u"order_by"_s, u"name"_s));

  // A negative limit is passed through as it stands, and an empty search string is still sent.
  const DocumentQueryParameters all{u"f1"_s, QString(), -5, 40, OrderBy::created};
  EXPECT_EQ(all.queryItems(), (Items{{u"folder_id"_s, u"f1"_s},
                                     {u"search"_s, QString()},
                                     {u"limit"_s, u"-5"_s},
                                     {u"offset"_s, u"40"_s},
                                     {u"order_by"_s, u"created"_s}}));
  EXPECT_TRUE(DocumentQueryParameters{}.queryItems().isEmpty());
}

}  // namespace
}  // namespace velto
