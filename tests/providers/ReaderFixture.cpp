/*
 * Sets up one reading scenario and runs readers against it. The constructor turns the shop page
 * into a screenshot, a region and two fields, derives the evidence that requests are compared
 * with, and saves a key for three providers. The read method passes that same data to a reader,
 * waits for the result and appends each usage report to a list. The failure helper turns a thrown
 * error into text, and the report helpers look through the list afterwards.
 */
#include "ReaderFixture.h"

#include "Base64.h"
#include "BoundedWait.h"
#include "MainBundle.h"
#include "OpenAIFailure.h"
#include "PageEvidenceSupport.h"
#include "PreparedPageEvidence.h"
#include "ProviderFailure.h"
#include "ReadingFailure.h"

namespace tavlen::test {

namespace {

// Starts from an empty field and overwrites three members. The id stays the one that makeEmpty
// gave, and the key methods below read it.
ReadingField field(const char* name, ReadingFieldType type, const char* instruction)
{
    ReadingField made = ReadingField::makeEmpty();
    made.name = name;
    made.type = type;
    made.instruction = instruction;
    return made;
}

} // namespace

ReaderFixture::ReaderFixture()
    : m_database(m_directory / "Tavlen.sqlite")
{
    overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));
    const nlohmann::json page = shopPage();
    m_screenshot =
        pageScreenshot(page["image"]["width"], page["image"]["height"], rectFrom(page["contentRect"]), page["nodes"]);
    m_region = rectFrom(page["region"]);
    m_fields = {field("Price", ReadingFieldType::number, "The sale price / in euros"),
                field("Name", ReadingFieldType::text, "")};
    // Built from the same screenshot and region that read() hands to the reader, so tests can
    // compare a request with these strings directly.
    const PreparedPageEvidence evidence = PreparedPageEvidence::make(*m_screenshot, m_region);
    m_evidenceJSON = evidence.treeJSON;
    m_cropBase64 = base64Encode(evidence.png);
    for (const auto provider :
         {ModelSelection::Provider::openAI, ModelSelection::Provider::anthropic, ModelSelection::Provider::gemini}) {
        // Each save is waited for, so the keys are stored before a test body starts. The key text
        // is "key-" followed by the provider's stored text.
        waitBounded(keyStore(provider)->save(std::string("key-") + ModelSelection::storedText(provider)));
    }
}

ReaderFixture::~ReaderFixture()
{
    // A destructor's body runs before the members are destroyed, so objects queued for deletion go
    // while the server and the database still exist.
    flushDeferredDeletes();
    overrideMainBundleDirectory(std::nullopt);
}

std::string ReaderFixture::priceKey() const
{
    // Relies on the constructor's order: Price is at index 0 and Name at index 1.
    return m_fields[0].id.lowercaseString();
}

std::string ReaderFixture::nameKey() const
{
    return m_fields[1].id.lowercaseString();
}

const std::string& ReaderFixture::evidenceJSON() const
{
    return m_evidenceJSON;
}

const std::string& ReaderFixture::cropBase64() const
{
    return m_cropBase64;
}

std::shared_ptr<SQLiteProviderKeyStore> ReaderFixture::keyStore(ModelSelection::Provider provider)
{
    // Each call makes a new store over the one database. The constructor saves its keys through
    // such short-lived stores.
    return std::make_shared<SQLiteProviderKeyStore>(m_database, provider);
}

std::vector<Reading> ReaderFixture::read(StepsReader& reader,
                                         const ModelSelection& selection,
                                         std::int64_t timeoutSeconds,
                                         std::stop_token stop)
{
    // Reports pile up over several reads in one test, since nothing here clears the list.
    // Capturing this is sound because the read is waited for before the method returns.
    auto onUsage = [this](const ModelRequestReport& report) { m_reports.push_back(report); };
    return waitBounded(
        reader.read(ReadingRequest{selection, timeoutSeconds, m_fields, m_screenshot, m_region}, onUsage, stop));
}

std::string ReaderFixture::failureOf(StepsReader& reader, const ModelSelection& selection, std::int64_t timeoutSeconds)
{
    // Only these three types become text. An exception of another type passes on to the test.
    try {
        read(reader, selection, timeoutSeconds);
    } catch (const ProviderFailure& failure) {
        return failure.code() + ": " + failure.message();
    } catch (const OpenAIFailure& failure) {
        return failure.code() + ": " + failure.message();
    } catch (const ReadingFailure& failure) {
        return failure.message();
    }
    return "(read)";
}

std::vector<std::string> ReaderFixture::reportKinds() const
{
    std::vector<std::string> kinds;
    for (const ModelRequestReport& report : m_reports) {
        // The switch has no default, so a kind without a case here would add no name, and the
        // result would be shorter than the report list.
        switch (report.kind()) {
        case ModelRequestReport::Kind::requestSent:
            kinds.push_back("requestSent");
            break;
        case ModelRequestReport::Kind::usage:
            kinds.push_back("usage");
            break;
        case ModelRequestReport::Kind::model:
            kinds.push_back("model");
            break;
        case ModelRequestReport::Kind::requestNotBilled:
            kinds.push_back("requestNotBilled");
            break;
        }
    }
    return kinds;
}

std::optional<ModelUsage> ReaderFixture::reportedUsage() const
{
    // Walks from the newest report backwards and skips those without usage. For the reports usage
    // A, usage B, model, the result is B.
    for (auto report = m_reports.rbegin(); report != m_reports.rend(); ++report) {
        if (report->usage()) {
            return report->usage();
        }
    }
    return std::nullopt;
}

std::vector<Reading> ReaderFixture::expectedReadings(const std::vector<ReadingField>& fields)
{
    // Needs at least two fields, Price first. The ids come from the argument, so a test can pass
    // fields other than the fixture's own.
    return {Reading{fields[0].id, "Price", ReadingValue::ofNumber(19.99)},
            Reading{fields[1].id, "Name", ReadingValue::ofText("Café / Crème")}};
}

} // namespace tavlen::test
