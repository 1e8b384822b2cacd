/*
 * Joins the three prompt texts into a function-local static, so the returned reference stays valid
 * until static objects are destroyed at exit.
 */
#include "ReadingPrompt.h"

namespace tavlen {

const std::string& readingSystemPrompt()
{
    static const std::string prompt = [] {
        std::string joined;
        joined.reserve(readingTaskText.size() + readingEvidenceRules.size() + readingToolRules.size());
        joined.append(readingTaskText).append(readingEvidenceRules).append(readingToolRules);
        return joined;
    }();
    return prompt;
}

} // namespace tavlen
