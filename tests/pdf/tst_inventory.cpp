// SPDX-License-Identifier: GPL-3.0-or-later
// The inventory lists what a document carries besides the look of its pages,
// and tells what a candidate lacks of it.
#include "TakeInventory.h"
#include "support/FeaturePdf.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/QPDF.hh>

#include <functional>

using Change = std::function<void(PdfInventory&)>;
// QtTest can carry a type in a data column only once it is declared as a metatype; each row
// carries an edit to apply to a copy of the fixture's inventory.
Q_DECLARE_METATYPE(Change)

class TestInventory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixture_listsEverything();
    void json_roundTrip();
    void everyField_travelsAndIsCompared_data();
    void everyField_travelsAndIsCompared();
    void missingFeatures_data();
    void missingFeatures();
    void repeatedLink_countsOnceAndStaysSmall();
    void mergedImages_keepTheirMetadata();
    void hostileStructure_isBounded_data();
    void hostileStructure_isBounded();

private:
    // Parses the fixture again on every call, so each test gets an inventory of its own and no
    // edit carries over to the next test.
    PdfInventory fixtureInventory() const;

    // Holds the fixture and the files some tests make, for the whole run.
    QTemporaryDir m_dir;
    QString m_fixture;
};

PdfInventory TestInventory::fixtureInventory() const
{
    QPDF pdf;
    // qpdf throws an exception for a file it cannot read.
    pdf.processFile(QFile::encodeName(m_fixture).constData());
    return TakeInventory(pdf);
}

void TestInventory::initTestCase()
{
    // Made once and read by all tests; hostileStructure_isBounded edits only its own parsed copy,
    // never the file.
    m_fixture = m_dir.filePath(QStringLiteral("features.pdf"));
    MakeFeaturePdf(m_fixture);
}

void TestInventory::fixture_listsEverything()
{
    const PdfInventory inventory = fixtureInventory();

    using Target = PdfInventory::Target;
    // Page indexes count from 0, so pages[1] is the second page; it is 400 by 600 and turned 90
    // degrees.
    QCOMPARE(inventory.pages.size(), 3);
    QVERIFY((inventory.pages[1] == PdfInventory::Page{400, 600, 90, {}}));
    QVERIFY((inventory.pages[2] == PdfInventory::Page{400, 600, 0, {}}));
    // Targets count pages from 0, so "second" leads to index 1. The URI link below has page -1, as
    // it leads out of the document.
    const Target second{1, {}, {}, QStringLiteral("Fit"), {}};
    // [page 3 /XYZ 0 600 0]: the top left corner of a page 600 high.
    const Target third{2, {}, {}, QStringLiteral("XYZ"), {0, 600, 0}};
    QVERIFY((inventory.bookmarks
             == QList<PdfInventory::Bookmark>{{QStringLiteral("Second page"), second},
                                              {QStringLiteral("Third page"), third}}));
    QVERIFY(
        (inventory.links
         == QList<PdfInventory::Link>{
             {0, Target{-1, QStringLiteral("URI"), QStringLiteral("https://example.org/"), {}, {}}},
             {0, Target{2, {}, {}, QStringLiteral("Fit"), {}}}}));
    QVERIFY(inventory.fillable);
    QCOMPARE(inventory.fieldCount, 2);
    QCOMPARE(inventory.widgetCount, 2);
    QCOMPARE(inventory.fieldNames, (QStringList{QStringLiteral("agree"), QStringLiteral("name")}));
    // Two widgets on the first page and one text note on the second, which agrees with
    // widgetCount.
    QVERIFY((inventory.annotations
             == QList<PdfInventory::Annotation>{{QStringLiteral("Widget"), 0},
                                                {QStringLiteral("Widget"), 0},
                                                {QStringLiteral("Text"), 1}}));
    QVERIFY((inventory.destinations
             == QMap<QString, Target>{{QStringLiteral("second"), second},
                                      {QStringLiteral("third"), third}}));
    // Two label ranges, one from index 0 in the "r" style and one from index 1 in the "D" style.
    QVERIFY((inventory.pageLabels
             == QList<PdfInventory::LabelRange>{{0, QStringLiteral("r"), {}, 1},
                                                {1, QStringLiteral("D"), {}, 1}}));
    QCOMPARE(inventory.attachments, QStringList{QStringLiteral("notes.txt")});
    QVERIFY(inventory.structureTree);
    QCOMPARE(inventory.structureElements, 3);
    QVERIFY(inventory.marked);
    QCOMPARE(inventory.layers,
             (QStringList{QStringLiteral("Blue layer"), QStringLiteral("Red layer")}));
    QCOMPARE(inventory.language, QStringLiteral("en-GB"));
    QCOMPARE(
        inventory.information,
        (QMap<QString, QString>{{QStringLiteral("Title"), QStringLiteral("Features")},
                                {QStringLiteral("Author"), QStringLiteral("Tollhaven tests")}}));
    QCOMPARE(inventory.metadata.size(), 64);
    QVERIFY(inventory.openAction);
    QVERIFY((inventory.openTarget == second));
    QCOMPARE(inventory.pageMode, QStringLiteral("UseOutlines"));
    QCOMPARE(inventory.pageLayout, QStringLiteral("OneColumn"));
    QCOMPARE(inventory.viewerPreferences, QStringList{QStringLiteral("DisplayDocTitle=true")});
}

void TestInventory::json_roundTrip()
{
    const PdfInventory inventory = fixtureInventory();
    const QByteArray line
        = QJsonDocument(InventoryToJson(inventory)).toJson(QJsonDocument::Compact);
    // Compact JSON has no line break, so the whole inventory fits on one line.
    QVERIFY(!line.contains('\n'));

    const PdfInventory read = InventoryFromJson(QJsonDocument::fromJson(line).object());

    // Comparing the JSON forms checks every field that the JSON carries; writing again what was
    // read must give the same object.
    QCOMPARE(InventoryToJson(read), InventoryToJson(inventory));
    QCOMPARE(MissingFeatures(inventory, read), QStringList());
    // A default inventory and one read from an empty object must agree, so missing JSON keys read
    // back as the defaults.
    QCOMPARE(MissingFeatures(PdfInventory{}, InventoryFromJson({})), QStringList());
}

namespace {

// A field as a candidate that lost it has it: a flag turned, a number moved,
// a text gone, an item of a list or map gone.
void takeAway(bool& value)
{
    value = !value;
}

void takeAway(int& value)
{
    // Moves the number by one, so any exact comparison notices.
    ++value;
}

void takeAway(QString& value)
{
    value.clear();
}

void takeAway(PdfInventory::Target& target)
{
    // Only the page changes; the fit and the view stay as they were.
    ++target.page;
}

template <typename T>
void takeAway(QList<T>& items)
{
    // removeFirst needs an item, so every list field of the fixture must hold at least one.
    items.removeFirst();
}

template <typename T>
void takeAway(QMap<QString, T>& map)
{
    // Erasing begin() needs an item too; that is why the test below adds an entry the fixture
    // lacks.
    map.erase(map.begin());
}

} // namespace

void TestInventory::everyField_travelsAndIsCompared_data()
{
    QTest::addColumn<QString>("key");
    PdfInventory inventory;
    // One row for each field that VisitInventoryFields visits, named by its key. Only the keys are
    // used, so an empty inventory is enough.
    VisitInventoryFields(
        [](const char* key, Feature, auto, const auto&) {
            QTest::newRow(key) << QString::fromLatin1(key);
        },
        inventory);
}

// Each field of the inventory reaches the helper's answer and comes back
// from it, and a candidate that lost it lacks the field's feature.
void TestInventory::everyField_travelsAndIsCompared()
{
    QFETCH(QString, key);
    PdfInventory input = fixtureInventory();
    // The fixture's catalog has no entry the inventory takes whole.
    input.entries.insert(QStringLiteral("/OutputIntents"), QStringLiteral("digest"));
    PdfInventory candidate = input;
    // Replaced by the visited field's feature once the row's key matches; no match leaves Pages
    // here.
    Feature lost = Feature::Pages;
    VisitInventoryFields(
        [&](const char* name, Feature feature, auto, auto& field) {
            if (key != QLatin1String(name))
                return;
            takeAway(field);
            lost = feature;
        },
        candidate);
    const QJsonObject json = InventoryToJson(candidate);
    // The change must show in the JSON, so no field can be left out of it.
    QVERIFY(json != InventoryToJson(input));
    QCOMPARE(InventoryToJson(InventoryFromJson(json)), json);
    // Exactly one feature may be lacking, the lost field's, compared as words so that a failure
    // reads plainly.
    QCOMPARE(FeatureWords(LackedFeatures(input, candidate)), FeatureWords({lost}));
}

void TestInventory::missingFeatures_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("missing");
    const auto words
        = [](const char* text) { return QString::fromLatin1(text).split(',', Qt::SkipEmptyParts); };
    QTest::newRow("whole") << Change([](PdfInventory&) {}) << QStringList();
    QTest::newRow("page count") << Change([](PdfInventory& i) { i.pages.removeLast(); })
                                << words("pages");
    QTest::newRow("page turned sideways")
        << Change([](PdfInventory& i) { i.pages[0].rotation = 90; }) << words("page orientation");
    // A 600 by 400 page with no turn looks like the 400 by 600 page turned 90 degrees, so nothing
    // counts as missing.
    QTest::newRow("turn drawn into the page") << Change([](PdfInventory& i) {
        i.pages[1].width = 600;
        i.pages[1].height = 400;
        i.pages[1].rotation = 0;
    }) << QStringList();
    QTest::newRow("page smaller") << Change([](PdfInventory& i) { i.pages[2].height -= 20; })
                                  << words("page sizes");
    QTest::newRow("bookmark leads elsewhere")
        << Change([](PdfInventory& i) { i.bookmarks[1].target.page = 0; }) << words("bookmarks");
    QTest::newRow("bookmark gone")
        << Change([](PdfInventory& i) { i.bookmarks.removeLast(); }) << words("bookmarks");
    QTest::newRow("link gone") << Change([](PdfInventory& i) { i.links.removeFirst(); })
                               << words("links");
    QTest::newRow("form drawn flat") << Change([](PdfInventory& i) {
        i.fillable = false;
        i.fieldCount = 0;
        i.fieldNames.clear();
    }) << words("form fields");
    QTest::newRow("comment gone") << Change([](PdfInventory& i) { i.annotations.removeLast(); })
                                  << words("comments");
    QTest::newRow("destination leads elsewhere")
        << Change([](PdfInventory& i) { i.destinations[QStringLiteral("third")].page = -1; })
        << words("named destinations");
    // Taking 1 from the view's second number (600 becomes 599) is tolerated, while taking 10 in
    // the next row is reported. The limit lies somewhere between the two.
    QTest::newRow("destination a little off")
        << Change([](PdfInventory& i) { i.destinations[QStringLiteral("third")].view[1] -= 1; })
        << QStringList();
    QTest::newRow("destination moved on its page")
        << Change([](PdfInventory& i) { i.destinations[QStringLiteral("third")].view[1] -= 10; })
        << words("named destinations");
    QTest::newRow("bookmark fitted otherwise")
        << Change([](PdfInventory& i) { i.bookmarks[0].target.fit = QStringLiteral("FitH"); })
        << words("bookmarks");
    // The opening view now leads to the third page instead of the second.
    QTest::newRow("opening view moved")
        << Change([](PdfInventory& i) { i.openTarget = i.destinations[QStringLiteral("third")]; })
        << words("opening view");
    // The first annotation is a widget, so losing it counts against the form fields, not against
    // the comments.
    QTest::newRow("widget gone") << Change([](PdfInventory& i) { i.annotations.removeFirst(); })
                                 << words("form fields");
    // A changed value of the document information is reported, while the row "information added"
    // below shows that a new key is not.
    QTest::newRow("creation date changed") << Change([](PdfInventory& i) {
        i.information[QStringLiteral("CreationDate")] = QStringLiteral("D:20261213");
    }) << words("document information");
    QTest::newRow("page entry gone")
        << Change([](PdfInventory& i) { i.pages[1].entries.remove(QStringLiteral("/Trans")); })
        << words("page transitions");
    QTest::newRow("catalog entry changed") << Change([](PdfInventory& i) {
        i.entries[QStringLiteral("/OutputIntents")] = QStringLiteral("x");
    }) << words("output intents");
    QTest::newRow("name tree gone")
        << Change([](PdfInventory& i) { i.entries.remove(QStringLiteral("/Names/JavaScript")); })
        << words("scripts");
    QTest::newRow("image metadata gone") << Change([](PdfInventory& i) {
        i.pages[0].entries.remove(QStringLiteral("images/Metadata"));
    }) << words("image metadata");
    QTest::newRow("colours no longer fit the intent")
        << Change([](PdfInventory& i) { i.coloursFitIntent = false; })
        << words("output intent's colours");
    QTest::newRow("labels gone") << Change([](PdfInventory& i) { i.pageLabels.clear(); })
                                 << words("page labels");
    QTest::newRow("attachment gone")
        << Change([](PdfInventory& i) { i.attachments.clear(); }) << words("attachments");
    QTest::newRow("tags gone") << Change([](PdfInventory& i) {
        i.structureTree = false;
        i.structureElements = 0;
    }) << words("tags");
    QTest::newRow("layers gone") << Change([](PdfInventory& i) { i.layers.clear(); })
                                 << words("layers");
    QTest::newRow("language gone")
        << Change([](PdfInventory& i) { i.language.clear(); }) << words("document language");
    QTest::newRow("title changed") << Change([](PdfInventory& i) {
        i.information[QStringLiteral("Title")] = QStringLiteral("Untitled");
    }) << words("document information");
    QTest::newRow("information added") << Change([](PdfInventory& i) {
        i.information[QStringLiteral("Subject")] = QStringLiteral("More");
    }) << QStringList();
    QTest::newRow("XMP rewritten")
        << Change([](PdfInventory& i) { i.metadata = QStringLiteral("x"); })
        << words("XMP metadata");
    QTest::newRow("page mode dropped")
        << Change([](PdfInventory& i) { i.pageMode = QStringLiteral("UseNone"); })
        << words("opening view");
    // The features come back as a list in a fixed order, and the comparison checks that order too.
    QTest::newRow("several") << Change([](PdfInventory& i) {
        i.bookmarks.clear();
        i.language.clear();
        i.destinations.clear();
    }) << words("bookmarks,named destinations,document language");
}

void TestInventory::missingFeatures()
{
    QFETCH(Change, change);
    QFETCH(QStringList, missing);
    PdfInventory input = fixtureInventory();
    // Entries the fixture lacks, taken as a whole.
    input.pages[1].entries.insert(QStringLiteral("/Trans"), QStringLiteral("t"));
    input.pages[0].entries.insert(QStringLiteral("images/Metadata"), QStringLiteral("m"));
    input.entries.insert(QStringLiteral("/OutputIntents"), QStringLiteral("o"));
    input.entries.insert(QStringLiteral("/Names/JavaScript"), QStringLiteral("j"));
    input.information.insert(QStringLiteral("CreationDate"), QStringLiteral("D:20200101"));
    PdfInventory candidate = input;
    change(candidate);

    QCOMPARE(MissingFeatures(input, candidate), missing);
}

void TestInventory::repeatedLink_countsOnceAndStaysSmall()
{
    const QString path = m_dir.filePath(QStringLiteral("repeated.pdf"));
    MakeRepeatedLinkPdf(path);
    // The made file stays under 2 KiB.
    QVERIFY(QFileInfo(path).size() < 2048);
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());

    const PdfInventory inventory = TakeInventory(pdf);

    QCOMPARE(inventory.links.size(), 1);
    // The address of the link is kept as a digest marked "sha256:", which keeps the one line of
    // JSON under 4 KiB however long the address is.
    QVERIFY(inventory.links[0].target.uri.startsWith(QLatin1String("sha256:")));
    const QByteArray line
        = QJsonDocument(InventoryToJson(inventory)).toJson(QJsonDocument::Compact);
    QVERIFY2(line.size() < 4096, QByteArray::number(line.size()));
}

// The lossless rewrite merges equal images into one: the page's images still
// carry the same metadata.
void TestInventory::mergedImages_keepTheirMetadata()
{
    // Builds a one-page document in memory that shows two images, /A and /B. When merged is true,
    // both names point to the same object; otherwise they point to two equal images.
    auto inventoryWith = [](bool merged) {
        QPDF pdf;
        pdf.emptyPDF();
        auto image = [&pdf] {
            // 64 × 64 = 4096 bytes: one byte per pixel, as an 8-bit grey image of that size needs.
            QPDFObjectHandle made = pdf.newStream(std::string(64 * 64, '\x80'));
            made.replaceDict(
                QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 64 /Height 64 "
                                        "/ColorSpace /DeviceGray /BitsPerComponent 8 >>"));
            // Each image carries its own /Metadata stream, so merging leaves one stream where
            // there were two.
            made.getDict().replaceKey("/Metadata", pdf.newStream(std::string("<x:xmpmeta/>")));
            return made;
        };
        QPDFObjectHandle first = image();
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /XObject << >> >> >>"));
        page.getKey("/Resources").getKey("/XObject").replaceKey("/A", first);
        page.getKey("/Resources").getKey("/XObject").replaceKey("/B", merged ? first : image());
        page.replaceKey("/Contents", pdf.newStream(std::string("/A Do /B Do")));
        // The page tree is wired by hand: the root's one kid, its count and the page's link back
        // to its parent.
        pdf.getRoot().getKey("/Pages").replaceKey("/Kids", QPDFObjectHandle::newArray({page}));
        pdf.getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        page.replaceKey("/Parent", pdf.getRoot().getKey("/Pages"));
        return TakeInventory(pdf);
    };
    const PdfInventory apart = inventoryWith(false);
    // The check below means something only if the page's images have metadata to lose.
    QVERIFY(apart.pages.value(0).entries.contains(QStringLiteral("images/Metadata")));

    QCOMPARE(MissingFeatures(apart, inventoryWith(true)), QStringList());
}

void TestInventory::hostileStructure_isBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("bookmarks");
    // The outline's root is its first level.
    QTest::newRow("outline 50,000 deep") << QStringLiteral("deep outline") << 1 << 49999;
    QTest::newRow("page tree 50,000 deep") << QStringLiteral("deep pages") << 1 << 0;
    // The loops are made in the fixture, which has 3 pages and 2 bookmarks; a loop must add
    // nothing to those counts.
    QTest::newRow("outline in a loop") << QStringLiteral("outline loop") << 3 << 2;
    QTest::newRow("page tree in a loop") << QStringLiteral("pages loop") << 3 << 2;
    QTest::newRow("fields in a loop") << QStringLiteral("fields loop") << 3 << 2;
}

void TestInventory::hostileStructure_isBounded()
{
    QFETCH(QString, kind);
    QFETCH(int, pages);
    QFETCH(int, bookmarks);
    const QString path = m_dir.filePath(kind + QStringLiteral(".pdf"));
    QPDF pdf;
    if (kind.startsWith(QLatin1String("deep"))) {
        MakeDeepPdf(path, 50000, kind == QLatin1String("deep outline"));
        pdf.processFile(QFile::encodeName(path).constData());
    } else {
        pdf.processFile(QFile::encodeName(m_fixture).constData());
        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle first = root.getKey("/Outlines").getKey("/First");
        if (kind == QLatin1String("outline loop")) {
            // The second item's next leads back to the first, and the first item's child is the
            // second, so the outline loops both along its siblings and down into its children.
            first.getKey("/Next").replaceKey("/Next", first);
            first.replaceKey("/First", first.getKey("/Next"));
        } else if (kind == QLatin1String("pages loop")) {
            // The page tree becomes one of its own kids.
            root.getKey("/Pages").getKey("/Kids").appendItem(root.getKey("/Pages"));
        } else {
            QPDFObjectHandle field = root.getKey("/AcroForm").getKey("/Fields").getArrayItem(0);
            // The first field becomes its own only kid, and its own kid's kid again.
            field.replaceKey("/Kids", QPDFObjectHandle::newArray({field}));
        }
    }

    // The inventory must finish, and the counts below must come out, however deep or looped the
    // structure is.
    const PdfInventory inventory = TakeInventory(pdf);

    QCOMPARE(inventory.pages.size(), pages);
    QCOMPARE(inventory.bookmarks.size(), bookmarks);
}

QTEST_GUILESS_MAIN(TestInventory)
#include "tst_inventory.moc"
