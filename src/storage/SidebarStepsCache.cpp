/*
 * Keeps the page host and model needs derived from each monitor's workflow, so that an unchanged
 * workflow isn't decoded again. A kept item is used only if both the stored text and the format
 * version match; keepOnly drops monitors outside the given set.
 */
#include "SidebarStepsCache.h"

#include "MonitorStoreError.h"
#include "PageURL.h"
#include "StepsDocument.h"
#include "Url.h"

#include <algorithm>
#include <iterator>

namespace tavlen {

namespace {

// The lower-case host of the page the workflow opens first.
std::string domainOf(const StepsDocument& document)
{
    // Only the first step counts; an empty workflow or another kind of first step gives null and
    // ends in invalidStoredData below.
    const auto* openPage =
        document.steps.empty() ? nullptr : std::get_if<StepsDocument::OpenPage>(&document.steps.front().content);
    const std::optional<std::string> url = openPage ? pageURL(openPage->url) : std::nullopt;
    const std::optional<UrlComponents> components = url ? parseURLComponents(*url) : std::nullopt;
    if (!components || !components->host || components->host->empty()) {
        throw MonitorStoreError::invalidStoredData();
    }
    std::string host = *components->host;
    // Changes ASCII letters only, whatever the locale.
    std::transform(host.begin(), host.end(), host.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return host;
}

} // namespace

SidebarStepsCache::Entry
SidebarStepsCache::entry(const Uuid& monitorID, const std::string& workflowJson, std::int64_t formatVersion)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_kept.find(monitorID);
        if (found != m_kept.end() && found->second.formatVersion == formatVersion &&
            found->second.workflowJson == workflowJson) {
            return found->second.entry;
        }
    }
    // Decoded outside the lock: another thread's refresh waits for no one's workflow but its own.
    const StepsDocument document = StepsDocument::decodeStored(workflowJson, formatVersion);
    // If this throws, nothing is kept and the next call decodes again.
    Entry decoded{domainOf(document), StepsModelNeeds::of(document)};
    const std::lock_guard lock(m_mutex);
    // Two threads may decode the same monitor at once; the later one replaces the item, and each
    // returns its own result.
    m_kept.insert_or_assign(monitorID, Kept{workflowJson, formatVersion, decoded});
    return decoded;
}

void SidebarStepsCache::keepOnly(const std::unordered_set<Uuid>& monitorIDs)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_kept, [&monitorIDs](const auto& kept) { return !monitorIDs.contains(kept.first); });
}

} // namespace tavlen
