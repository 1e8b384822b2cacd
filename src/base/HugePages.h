#pragma once

#include <cstddef>

namespace tavlen {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge pages when they are first
// touched. For buffers of tens of megabytes that are filled once and soon freed, where touching fresh 4 KiB pages
// one fault at a time costs more than the work that fills them (microseconds a page, tens under a loaded virtual
// machine). The bytes already there stay as they are. Does nothing for a range holding no whole huge page, or
// where the kernel offers none.
void adviseHugePages(const void* data, std::size_t bytes) noexcept;

// Backs the whole pages inside [data, data + bytes) with memory now, as writing to them first would, in one call
// instead of a fault a page: for a buffer filled by one thread, several can prepare their parts of it side by side
// beforehand. Only a hint: where the kernel cannot, the pages come at their first write as before.
void populatePages(void* data, std::size_t bytes) noexcept;

} // namespace tavlen
