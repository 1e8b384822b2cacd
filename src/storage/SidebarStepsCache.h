#pragma once

#include "StepsModelNeeds.h"
#include "Uuid.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tavlen {

// What the sidebar takes from a monitor's saved workflow, kept by the stored text and format so a refresh decodes
// only the workflows that changed since the last one. Safe to use from more than one reading thread.
class SidebarStepsCache
{
public:
    struct Entry
    {
        std::string domain;     // lower-case host of the page the workflow opens first
        StepsModelNeeds models; // checked against the configured models at each refresh
    };

    // The entry of the stored workflow, decoded when the monitor's text or format differs from the kept one.
    // Throws MonitorStoreError::invalidStoredData for a workflow without a first Open page step whose address has
    // a host, and what decoding throws; nothing is kept then.
    Entry entry(const Uuid& monitorID, const std::string& workflowJson, std::int64_t formatVersion);

    // Forgets the monitors not listed (deleted, or without a saved workflow now).
    void keepOnly(const std::unordered_set<Uuid>& monitorIDs);

private:
    struct Kept
    {
        std::string workflowJson;
        std::int64_t formatVersion = 0;
        Entry entry;
    };

    std::mutex m_mutex;
    std::unordered_map<Uuid, Kept> m_kept;
};

} // namespace tavlen
